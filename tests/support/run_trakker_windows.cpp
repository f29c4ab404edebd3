// runTrakker on Windows: CreateProcessW with three pipes, the words quoted
// into one wide command line the way the C runtime and CommandLineToArgvW
// split it again.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/windows_text.hpp"
#include "tests/support/test_support.hpp"

namespace testing_support {

namespace {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose end for the child is inherited and whose end for the test is not.
void makePipe(Handle& childEnd, Handle& ownEnd, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  *childEnd.out() = childReads ? read : write;
  *ownEnd.out() = childReads ? write : read;
  ::SetHandleInformation(ownEnd.get(), HANDLE_FLAG_INHERIT, 0);
}

void readAll(HANDLE pipe, std::string& target) {
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) target.append(buffer, n);
}

}  // namespace

// Backslashes count only in front of a quote: there they are doubled, and the
// quote itself escaped.
std::wstring quoteWord(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// trakker.exe by its place in the build folder beside this test program's.
std::wstring trakkerPath() {
  return (std::filesystem::path(ownProgramPath()).parent_path() / TRAKKER_BINARY_FROM_TESTS)
      .lexically_normal()
      .wstring();
}

std::wstring ownProgramPath() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n < self.size()) {
      self.resize(n);
      return self;
    }
    self.resize(self.size() * 2);
  }
}

RunResult runTrakker(const std::vector<std::string>& args, std::string_view stdinData,
                     const std::filesystem::path& cwd) {
  const std::wstring program = trakkerPath();
  std::wstring commandLine = quoteWord(program);
  for (const std::string& word : args) commandLine += L" " + quoteWord(common::widen(word));

  Handle childIn, ownIn, childOut, ownOut, childErr, ownErr;
  makePipe(childIn, ownIn, true);
  makePipe(childOut, ownOut, false);
  makePipe(childErr, ownErr, false);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn.get();
  startup.hStdOutput = childOut.get();
  startup.hStdError = childErr.get();
  PROCESS_INFORMATION process{};
  const std::wstring folder = cwd.empty() ? std::wstring() : cwd.wstring();
  // Wine's process creation now and then fails with ERROR_INTERNAL_ERROR while
  // the machine is busy, before anything of the child has run; a short pause
  // and another start succeed. Every other failure is the test's.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
      break;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
      throw std::runtime_error("CreateProcessW: " + common::windowsErrorText(error));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Handle processHandle(process.hProcess);
  Handle threadHandle(process.hThread);
  // Only the child holds its ends now, so that the reads end when it does.
  childIn.close();
  childOut.close();
  childErr.close();

  RunResult result;
  std::thread feeder([&] {
    std::size_t written = 0;
    while (written < stdinData.size()) {
      DWORD n = 0;
      const auto chunk =
          static_cast<DWORD>(std::min<std::size_t>(stdinData.size() - written, 65536));
      if (!::WriteFile(ownIn.get(), stdinData.data() + written, chunk, &n, nullptr)) break;
      written += n;
    }
    ownIn.close();
  });
  std::thread errReader([&] { readAll(ownErr.get(), result.err); });
  readAll(ownOut.get(), result.out);
  errReader.join();
  feeder.join();

  ::WaitForSingleObject(processHandle.get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(processHandle.get(), &code);
  result.status = static_cast<int>(code);
  return result;
}

}  // namespace testing_support

#endif
