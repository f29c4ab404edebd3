/*
 * Converts UTF-8 to UTF-16 for Windows calls and trims system error messages so that they can
 * stand inside a longer message.
 */
#ifdef _WIN32

#include "common/windows_text.hpp"

#include <system_error>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace common {

std::wstring widen(const std::string& utf8) {
  // The first call has no buffer and only measures. The explicit size keeps a terminating null out
  // of the count, and empty input gives length 0 and an empty result.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  return wide;
}

std::string windowsErrorText(unsigned long code) {
  return plainMessage(std::system_category().message(static_cast<int>(code)));
}

std::string plainMessage(std::string text) {
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  // Only an ASCII capital is changed.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

}  // namespace common

#endif
