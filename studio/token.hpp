#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"

// The secret that every request to the studio carries.
namespace studio {

// 128 bits from the system's cryptographic source as 32 lower-case hex digits.
common::Result<std::string> newToken();
// Whether given equals token, in a time that does not depend on where they differ.
bool sameToken(std::string_view given, std::string_view token);

}  // namespace studio
