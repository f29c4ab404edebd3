#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "viv/layout.hpp"
#include "viv/viv.hpp"

// The folder form of an archive: each entry a file, and the manifest
// ".trakker.json" that keeps the entries' names and order and every byte of
// the archive's layout, so that an unchanged folder packs back into the same
// archive byte for byte. Bytes in, bytes out: the commands read and write the
// folder.
namespace viv {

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

vivManifest newVivManifest(common::ByteSpan data, const File& archive);
// The manifest as JSON, with its final line feed.
std::string vivManifestJSON(const vivManifest& manifest);
// The manifest from its JSON text; the decoder's error otherwise.
common::Result<vivManifest> parseVivManifest(common::ByteSpan json);
// Whether a read manifest can be packed: its version, and each entry's file a
// plain name right inside the folder, named once and never the manifest's.
common::Status checkVivManifest(const vivManifest& manifest);

std::string safeName(std::string_view name);
// used maps lower-cased names to how often they were asked for.
std::string uniqueName(std::map<std::string, int>& used, std::string_view name);

// The archive in the manifest's former layout; nothing when it cannot be kept.
std::optional<Layout> restoreVivLayout(const std::optional<vivManifest>& manifest,
                                       const File& archive);

}  // namespace viv
