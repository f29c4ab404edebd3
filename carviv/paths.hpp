#pragma once

#include <string>
#include <string_view>

namespace carviv {

// base and name joined with the platform's separator, then cleaned.
std::string joinPath(std::string_view base, std::string_view name);
// The shortest equivalent path by lexical processing alone: repeated separators,
// "." elements and ".." after a plain element are dropped; "." for an empty result.
std::string cleanPath(std::string_view path);
// The last element of the path's directory part ("car00" for "cars/car00/car.viv").
std::string folderName(std::string_view path);

}  // namespace carviv
