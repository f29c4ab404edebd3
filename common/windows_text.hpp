#pragma once

// Text conversions for the Windows file and console interfaces, which take
// UTF-16 paths and report failures as system error codes.
#ifdef _WIN32

#include <string>

namespace common {

std::wstring widen(const std::string& utf8);
// The system's message for an error code, in the lower-case form used in
// messages ("access is denied").
std::string windowsErrorText(unsigned long code);
// A system message without its final full stop and line break, lower-cased at the start.
std::string plainMessage(std::string text);

}  // namespace common

#endif
