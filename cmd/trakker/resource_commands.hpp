#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cmd/trakker/commands.hpp"
#include "common/bytes.hpp"
#include "common/error.hpp"

namespace trakker {

// The position of the extension's dot: the last "." with no "/" or "\" behind
// it; npos when there is none.
std::size_t extensionDot(std::string_view name);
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

// FORMAT extract INPUT and FORMAT pack DIR, for the format typed.
common::Status resourceExtractCommand(std::string_view format, const Words& args);
common::Status resourcePackCommand(std::string_view format, const Words& args);
common::Status createFCECommand(const Words& args);

}  // namespace trakker
