// BackgroundTrakker on Windows: CreateProcessW with its standard output on a
// pipe, inside a job object that ends it when the test program's handle to
// the job closes, however the test ends.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "common/windows_text.hpp"
#include "tests/support/background_process.hpp"
#include "tests/support/test_support.hpp"

namespace testing_support {

struct BackgroundTrakker::Process {
  HANDLE job = nullptr;
  HANDLE process = nullptr;
  HANDLE out = nullptr;

  void end() {
    if (process != nullptr) {
      ::TerminateProcess(process, 1);
      ::WaitForSingleObject(process, 10000);
      ::CloseHandle(process);
      process = nullptr;
    }
  }
};

BackgroundTrakker::BackgroundTrakker(const std::vector<std::string>& args,
                                     const std::filesystem::path& cwd)
    : process_(std::make_unique<Process>()) {
  const std::wstring program = trakkerPath();
  std::wstring commandLine = quoteWord(program);
  for (const std::string& word : args) commandLine += L" " + quoteWord(common::widen(word));

  process_->job = ::CreateJobObjectW(nullptr, nullptr);
  if (process_->job == nullptr) throw std::runtime_error("CreateJobObjectW");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(process_->job, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childOut = nullptr;
  if (!::CreatePipe(&process_->out, &childOut, &inherit, 0)) throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(process_->out, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = childOut;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  const std::wstring folder = cwd.empty() ? std::wstring() : cwd.wstring();
  // Started suspended, so that it is in the job before it runs at all.
  const BOOL created = ::CreateProcessW(
      program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
      folder.empty() ? nullptr : folder.c_str(), &startup, &started);
  ::CloseHandle(childOut);
  if (!created)
    throw std::runtime_error("CreateProcessW: " + common::windowsErrorText(::GetLastError()));
  ::AssignProcessToJobObject(process_->job, started.hProcess);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  process_->process = started.hProcess;
}

BackgroundTrakker::~BackgroundTrakker() {
  process_->end();
  ::CloseHandle(process_->out);
  ::CloseHandle(process_->job);
}

std::string BackgroundTrakker::firstLine() {
  std::string line;
  char c = 0;
  DWORD n = 0;
  // The server writes its line at once or ends, which closes the pipe.
  while (::ReadFile(process_->out, &c, 1, &n, nullptr) && n == 1) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line += c;
  }
  return {};
}

int BackgroundTrakker::interrupt() {
  process_->end();
  return -1;
}

}  // namespace testing_support

#endif
