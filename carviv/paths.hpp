#pragma once

#include <string>
#include <string_view>

#include "common/path_text.hpp"

namespace carviv {

using common::cleanPath;
using common::joinPath;
// The last element of the path's directory part ("car00" for "cars/car00/car.viv").
std::string folderName(std::string_view path);

}  // namespace carviv
