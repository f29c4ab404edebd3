#pragma once

#include <string_view>

namespace appinfo {

// The version text, set when the program is built.
extern const std::string_view Version;

}  // namespace appinfo
