#include "cmd/trakker/process.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace trakker {

#ifdef _WIN32

namespace {

std::string narrow(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

UINT previousOutputCodePage = 0;

void restoreOutputCodePage() {
  ::SetConsoleOutputCP(previousOutputCodePage);
}

}  // namespace

// argv holds the words in the ANSI code page, which cannot spell every file
// name; the wide command line can. Entry data goes through stdout byte for byte,
// messages end in a line feed as elsewhere, and the console shows the UTF-8
// text of names and fields.
std::vector<std::string> startProcess(int, char**) {
  std::vector<std::string> words;
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) words.push_back(narrow(wide[i]));
    ::LocalFree(wide);
  }
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  previousOutputCodePage = ::GetConsoleOutputCP();
  if (previousOutputCodePage != 0 && previousOutputCodePage != CP_UTF8 &&
      ::SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(restoreOutputCodePage);
  }
  return words;
}

#else

std::vector<std::string> startProcess(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

}  // namespace trakker
