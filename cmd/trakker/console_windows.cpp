// The Windows console interprets colour escape sequences only in virtual
// terminal mode; this switches it on for a console handle.
#ifdef _WIN32

#include <io.h>
#include <windows.h>

#include "cmd/trakker/console.hpp"

namespace trakker {

namespace {

constexpr DWORD kEnableVirtualTerminalProcessing = 4;

using ConsoleModeGetter = BOOL(WINAPI*)(HANDLE, LPDWORD);
using ConsoleModeSetter = BOOL(WINAPI*)(HANDLE, DWORD);

// kernel32's console functions, looked up by name at first use.
struct ConsoleFunctions {
  ConsoleModeGetter getMode = nullptr;
  ConsoleModeSetter setMode = nullptr;
};

const ConsoleFunctions& consoleFunctions() {
  static const ConsoleFunctions functions = [] {
    ConsoleFunctions found;
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
      found.getMode = reinterpret_cast<ConsoleModeGetter>(
          reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetConsoleMode")));
      found.setMode = reinterpret_cast<ConsoleModeSetter>(
          reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetConsoleMode")));
    }
    return found;
  }();
  return functions;
}

}  // namespace

bool enableVirtualTerminal(std::FILE* file) {
  const ConsoleFunctions& console = consoleFunctions();
  if (console.getMode == nullptr || console.setMode == nullptr) return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  DWORD mode = 0;
  if (!console.getMode(handle, &mode)) return false;
  if (mode & kEnableVirtualTerminalProcessing) return true;
  return console.setMode(handle, mode | kEnableVirtualTerminalProcessing) != 0;
}

}  // namespace trakker

#endif
