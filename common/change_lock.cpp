#include "common/change_lock.hpp"

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "common/file_io.hpp"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwctype>

#include "common/windows_text.hpp"
#endif

namespace common {

namespace fs = common::filesystem;

namespace {

// A writer holds the lock for one read and one write of the file; one that
// holds it longer than this is taken to be stuck, and the wait gives up.
constexpr auto kLongestWait = std::chrono::seconds(60);

Error stuckWriter(const std::string& path) {
  return Error{fmt::format("{}: another program keeps changing it", path)};
}

#ifdef _WIN32

// The file's full path, found without opening it: an open handle, however
// brief, makes another program's replacement of the file fail.
std::wstring fullPath(const std::string& path) {
  const std::wstring wide = widen(path);
  std::wstring found(32768, L'\0');
  const DWORD length =
      ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(found.size()), found.data(), nullptr);
  if (length == 0 || length >= found.size()) return wide;
  found.resize(length);
  return found;
}

// A mutex name of the session for the file: a hash of its lower-cased full
// path, since names are limited in length and may not hold backslashes.
std::wstring mutexName(const std::string& path) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const wchar_t c : fullPath(path)) {
    hash = (hash ^ static_cast<std::uint64_t>(std::towlower(c))) * 1099511628211ULL;
  }
  const std::string name = fmt::format("Local\\trakker-change-{:016x}", hash);
  return std::wstring(name.begin(), name.end());
}

#endif

}  // namespace

#ifdef _WIN32

Result<ChangeLock> ChangeLock::take(const std::string& path) {
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName(path).c_str());
  if (mutex == nullptr) return failf("lock {}: {}", path, windowsErrorText(::GetLastError()));
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestWait);
  const DWORD waited = ::WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
  // An abandoned mutex was held by a process that died: it is this one's now.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return std::unexpected(stuckWriter(path));
  }
  // A mutex is released by the thread that holds it: the lock stays in one thread.
  std::shared_ptr<void> hold(mutex, [](void* held) {
    ::ReleaseMutex(held);
    ::CloseHandle(held);
  });
  return ChangeLock(path, std::move(hold), fs::identityOf(path));
}

#else

Result<ChangeLock> ChangeLock::take(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  for (;;) {
    const int fd = fs::openForReading(path);
    if (fd < 0) {
      if (errno == ENOENT) return ChangeLock(path, nullptr, std::nullopt);
      return std::unexpected(pathError("open", path, errno));
    }
    std::shared_ptr<void> hold(new int(fd), [](void* held) {
      fs::closeFile(*static_cast<int*>(held));
      delete static_cast<int*>(held);
    });
    // Polled rather than waited for, so that a stuck writer ends the wait.
    bool locked = false;
    while (!(locked = fs::lockFile(fd, false) == 0) && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!locked) {
      if (errno == EWOULDBLOCK) return std::unexpected(stuckWriter(path));
      // Files where no lock can be taken (some network shares) are changed unguarded.
      return ChangeLock(path, nullptr, fs::identityOf(path));
    }
    // The writer before may have replaced the file while this one waited:
    // the lock then guards a file that no longer has the name.
    const auto held = fs::identityOf(fd);
    const auto named = fs::identityOf(path);
    if (held && named && held->sameFileAs(*named)) return ChangeLock(path, std::move(hold), held);
    if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(stuckWriter(path));
  }
}

#endif

ChangeLock::ChangeLock(std::string path, std::shared_ptr<void> hold,
                       std::optional<fs::FileIdentity> identity)
    : path_(std::move(path)), hold_(std::move(hold)), identity_(identity) {}

Status ChangeLock::confirmUnchanged() const {
  if (fs::identityOf(path_) == identity_) return {};
  return failf("{} was changed by another program while this one worked on it; nothing was written",
               path_);
}

}  // namespace common
