#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cmd/trakker/commands.hpp"
#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/path_text.hpp"

namespace trakker {

using common::extensionDot;
// The lower-cased extension of a file name without its dot: the text behind
// the last "." that no "/" or "\" follows; empty when there is none.
std::string resourceFormat(std::string_view name);

// Writes the project files of one resource into directory, replacing files of
// the same names and leaving others alone.
common::Status extractResourceDirectory(const std::string& format, common::ByteSpan data,
                                        const std::string& directory);
// Packs the project in directory; output, when not empty, is the file being
// written, which is never read into the project.
common::Result<common::ByteVector> packResourceDirectory(const std::string& format,
                                                         const std::string& directory,
                                                         const std::string& output);

common::Status createFCECommand(const Words& args);

}  // namespace trakker
