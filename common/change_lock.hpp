#pragma once

#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/file_system.hpp"

namespace common {

// Keeps the programs that change one file from losing each other's changes:
// taken before the file is read and held until its replacement is in place,
// it makes every other writer of this program (another command, the studio)
// wait until then, and it tells when the file changed since it was read by a
// program that takes no lock. An advisory lock on the file itself: readers and
// other programs are not held off.
class ChangeLock {
 public:
  // Waits for the writers before; a file that does not exist yet holds no
  // lock and has nothing to lose.
  static Result<ChangeLock> take(const std::string& path);

  ChangeLock(ChangeLock&& other) noexcept;
  ChangeLock& operator=(ChangeLock&& other) noexcept;
  ~ChangeLock();
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

  // Fails, naming the file, when it is no longer the one read under the lock.
  Status confirmUnchanged() const;

 private:
  ChangeLock(std::string path, int fd, std::optional<filesystem::FileIdentity> identity);

  std::string path_;
  int fd_ = -1;
  // Nothing for a file that did not exist when the lock was taken.
  std::optional<filesystem::FileIdentity> identity_;
};

}  // namespace common
