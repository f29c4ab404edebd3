#include "common/change_lock.hpp"

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "common/file_io.hpp"

namespace common {

namespace fs = common::filesystem;

namespace {

// A writer holds the lock for one read and one write of the file; one that
// holds it longer than this is taken to be stuck, and the wait gives up.
constexpr auto kLongestWait = std::chrono::seconds(60);

}  // namespace

Result<ChangeLock> ChangeLock::take(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  for (;;) {
    const int fd = fs::openForReading(path);
    if (fd < 0) {
      if (errno == ENOENT) return ChangeLock(path, -1, std::nullopt);
      return std::unexpected(pathError("open", path, errno));
    }
    // Polled rather than waited for, so that a stuck writer ends the wait.
    bool locked = false;
    while (!(locked = fs::lockFile(fd, false) == 0) && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!locked) {
      const int error = errno;
      fs::closeFile(fd);
      if (error == EWOULDBLOCK) return failf("{}: another program keeps changing it", path);
      // Files where no lock can be taken (some network shares) are changed unguarded.
      return ChangeLock(path, -1, fs::identityOf(path));
    }
    // The writer before may have replaced the file while this one waited:
    // the lock then guards a file that no longer has the name.
    const auto held = fs::identityOf(fd);
    const auto named = fs::identityOf(path);
    if (held && named && held->sameFileAs(*named)) return ChangeLock(path, fd, held);
    fs::closeFile(fd);
    if (std::chrono::steady_clock::now() >= deadline) {
      return failf("{}: another program keeps changing it", path);
    }
  }
}

ChangeLock::ChangeLock(std::string path, int fd, std::optional<fs::FileIdentity> identity)
    : path_(std::move(path)), fd_(fd), identity_(identity) {}

ChangeLock::ChangeLock(ChangeLock&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      identity_(other.identity_) {}

ChangeLock& ChangeLock::operator=(ChangeLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) fs::closeFile(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

ChangeLock::~ChangeLock() {
  if (fd_ >= 0) fs::closeFile(fd_);
}

Status ChangeLock::confirmUnchanged() const {
  if (fs::identityOf(path_) == identity_) return {};
  return failf("{} was changed by another program while this one worked on it; nothing was written",
               path_);
}

}  // namespace common
