// Console tests on Windows where the test program has no console, as under
// Wine or a service: the program runs the test again in a pseudo console.
#ifdef _WIN32

#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006  // pseudo consoles came with Windows 10 1809
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "common/windows_text.hpp"
#include "tests/support/test_support.hpp"

namespace testing_support {

namespace {

// Environment variable that marks the run inside the pseudo console. It is set only around
// CreateProcessW, so the child inherits a copy, and finding it there stops a child without a
// console from starting yet another one.
constexpr const wchar_t* kInConsole = L"TRAKKER_TEST_IN_PSEUDO_CONSOLE";

}  // namespace

// Returns false when a console exists and the caller should go on with its test. True means the
// test was settled here, passed or failed. GetConsoleOutputCP gives 0 without a console.
bool rerunInPseudoConsole() {
  if (::GetConsoleOutputCP() != 0) return false;
  if (::GetEnvironmentVariableW(kInConsole, nullptr, 0) != 0) {
    ADD_FAILURE() << "no console even in a pseudo console";
    return true;
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Narrows the child to the running test, as Suite.Name. current_test_info is null outside a
  // test, so this must be called from a test body.
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();

  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!::CreatePipe(&inRead, &inWrite, nullptr, 0) ||
      !::CreatePipe(&outRead, &outWrite, nullptr, 0)) {
    ADD_FAILURE() << "CreatePipe: " << common::windowsErrorText(::GetLastError());
    return true;
  }
  HPCON console = nullptr;
  if (::CreatePseudoConsole({120, 40}, inRead, outWrite, 0, &console) != S_OK) {
    ADD_FAILURE() << "CreatePseudoConsole failed";
    return true;
  }
  // The pseudo console's rendering is read off so that it never blocks.
  std::thread drain([outRead] {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(outRead, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    }
  });

  // The first call gets no list and only reports the size needed; the second sets up the storage.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  ::InitializeProcThreadAttributeList(attributes, 1, 0, &size);
  ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                              sizeof console, nullptr, nullptr);
  STARTUPINFOEXW startup{};
  // The size of the extended struct, together with EXTENDED_STARTUPINFO_PRESENT, makes Windows
  // read the attribute list behind the plain startup fields.
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  const std::wstring program = ownProgramPath();
  std::wstring commandLine = L"\"" + program + L"\" " + common::widen(filter);
  ::SetEnvironmentVariableW(kInConsole, L"1");
  const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                        FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
  // Saved at once, since the next API call may overwrite it.
  const DWORD error = ::GetLastError();
  ::SetEnvironmentVariableW(kInConsole, nullptr);
  // Stays 1 when the child never starts. After a timeout the code is STILL_ACTIVE (259), so that
  // run fails below as well.
  DWORD code = 1;
  if (started) {
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "CreateProcessW: " << common::windowsErrorText(error);
  }
  ::DeleteProcThreadAttributeList(attributes);
  ::ClosePseudoConsole(console);
  ::CloseHandle(outWrite);
  ::CloseHandle(inRead);
  // With the pseudo console and outWrite closed no writer is left, so ReadFile fails and the
  // thread ends. outRead must stay open until then.
  drain.join();
  ::CloseHandle(outRead);
  ::CloseHandle(inWrite);
  EXPECT_EQ(code, 0u) << "the test failed in the pseudo console";
  return true;
}

}  // namespace testing_support

#endif
