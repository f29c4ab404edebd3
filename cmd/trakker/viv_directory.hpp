#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/validation.hpp"
#include "common/bytes.hpp"
#include "common/error.hpp"
#include "viv/viv.hpp"

// viv extract and viv pack: an archive to a folder of files and back, with the
// manifest ".trakker.json" that keeps the entries' names and order and every
// byte of the archive's layout, so that an unchanged folder packs back into
// the same archive byte for byte.
namespace trakker {

inline constexpr std::string_view kVivManifestName = ".trakker.json";

struct vivManifestEntry {
  std::string Name;
  // The exact name bytes, kept when Name is not valid UTF-8.
  std::optional<std::string> RawName;
  std::string File;
  std::int64_t Offset = 0;
  std::int64_t Size = 0;

  // The true name: the raw bytes when there are any.
  const std::string& name() const { return RawName ? *RawName : Name; }
};

// A byte range of the archive that no entry covers.
struct vivGap {
  std::int64_t Offset = 0;
  // Shared, so that a layout made from the manifest outlives any copy of it.
  common::SharedBytes Data;
};

struct vivManifest {
  std::int64_t Version = 0;
  std::vector<vivManifestEntry> Entries;
  std::vector<vivGap> Gaps;
};

vivManifest newVivManifest(common::ByteSpan data, const viv::File& archive);
// The manifest as JSON, with its final line feed.
std::string vivManifestJSON(const vivManifest& manifest);
// The manifest from its JSON text; the decoder's error otherwise.
common::Result<vivManifest> parseVivManifest(common::ByteSpan json);

std::string safeName(std::string_view name);
// used maps lower-cased names to how often they were asked for.
std::string uniqueName(std::map<std::string, int>& used, std::string_view name);

common::Status extractViv(const std::string& input, const std::string& output,
                          const std::vector<std::string>& selected, bool sub,
                          const validationFlags& validation);

common::Result<std::optional<vivManifest>> readVivManifest(const std::string& directory);
common::Result<viv::File> collectVivEntries(const std::string& directory, const std::string& output,
                                            const std::optional<vivManifest>& manifest, bool sub);
// The archive in the manifest's former layout; nothing when it cannot be kept.
std::optional<viv::Layout> restoreVivLayout(const std::optional<vivManifest>& manifest,
                                            const viv::File& archive);

common::Status vivExtract(const Words& args);
common::Status vivPack(const Words& args);

}  // namespace trakker
