/*
 * Names the folder that directly holds the file at a path.
 */
#include "carviv/paths.hpp"

namespace carviv {

std::string folderName(std::string_view path) {
  return common::lastPathElement(common::parentPath(path));
}

}  // namespace carviv
