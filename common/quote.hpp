#pragma once

#include <string>
#include <string_view>

namespace common {

// The %q form of messages: double quotes, a backslash before an inner quote or
// backslash, escapes for control and non-printable characters and for bytes
// that are not valid UTF-8; printable characters stay as they are.
std::string quote(std::string_view text);

}  // namespace common
