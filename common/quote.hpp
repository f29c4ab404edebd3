#pragma once

#include <string>
#include <string_view>

namespace common {

// The %q form of messages: double quotes, a backslash before an inner quote or
// backslash, escapes for control and non-printable characters and for bytes
// that are not valid UTF-8; printable characters stay as they are.
std::string quote(std::string_view text);
// The text with its control characters and the bytes that are not valid UTF-8
// escaped as quote escapes them, and nothing else changed: a line of a message
// whose parts came from files, which then can neither break the line nor drive
// the terminal.
std::string escapeControls(std::string_view text);

}  // namespace common
