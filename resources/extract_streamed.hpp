#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project.hpp"

// Extraction for writing to files: the large texts of a project are made
// piece by piece while they are written, never held whole.
namespace resources {

// Receives a file's bytes piece by piece; a failure ends the file.
using pieceSink = std::function<common::Status(common::ByteSpan)>;

// A project file whose bytes write hands to a sink in pieces.
struct streamedFile {
  std::string name;
  std::function<common::Status(const pieceSink&)> write;
};

// The files of a project: whole ones, and streamed ones made while written.
struct streamedProject {
  files whole{};
  std::vector<streamedFile> streamed{};
};

// Extract with the same files and bytes, but the OBJ texts of a model
// streamed. The writers refer to data, which must outlive them.
common::Result<streamedProject> ExtractStreamed(std::string_view format, common::ByteSpan data);

}  // namespace resources
