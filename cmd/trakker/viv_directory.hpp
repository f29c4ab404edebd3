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
#include "viv/folder_form.hpp"
#include "viv/viv.hpp"

// viv extract and viv pack: an archive to a folder of files and back, through
// the archive's folder form (viv/folder_form.hpp).
namespace trakker {

common::Result<std::optional<viv::vivManifest>> readVivManifest(const std::string& directory);
// With standIns the entries of files stand in for their bytes, which nobody
// may read before the archive is written (common::standInFiles), unless an
// entry is named like a fedata record: a car's entries are read.
common::Result<viv::File> collectVivEntries(const std::string& directory, const std::string& output,
                                            const std::optional<viv::vivManifest>& manifest,
                                            bool sub, bool standIns = false);

common::Status extractViv(const std::string& input, const std::string& output,
                          const std::vector<std::string>& selected, bool sub,
                          const validationFlags& validation);

common::Status vivExtract(const Words& args);
common::Status vivPack(const Words& args);

}  // namespace trakker
