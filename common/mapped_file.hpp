#pragma once

#include <string>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace common {

// The file's bytes through a read-only mapping, unmapped when the last
// SharedBytes referring to it goes. Empty files and files that cannot be mapped
// are read whole instead. Errors read as those of readFile.
Result<SharedBytes> mapFile(const std::string& path);

}  // namespace common
