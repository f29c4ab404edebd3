#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/file_system.hpp"

namespace common {

// Keeps the programs that change one file from losing each other's changes:
// taken before the file is read and held until its replacement is in place,
// it makes every other writer of this program (another command, the studio)
// wait until then, and it tells when the file changed since it was read by a
// program that takes no lock. Readers and other programs are not held off.
//
// On POSIX systems it is an advisory lock (flock) on the file itself. Windows
// refuses to replace a file that any process holds open, so there it is a
// named mutex of the session, named after the file's full path, which the
// system releases when its holder dies, as it does a file lock.
class ChangeLock {
 public:
  // Waits for the writers before; a file that does not exist yet has nothing
  // to lose but is locked by its name all the same.
  static Result<ChangeLock> take(const std::string& path);

  ChangeLock(ChangeLock&&) noexcept = default;
  ChangeLock& operator=(ChangeLock&&) noexcept = default;
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

  // Fails, naming the file, when it is no longer the one read under the lock.
  Status confirmUnchanged() const;

 private:
  ChangeLock(std::string path, std::shared_ptr<void> hold,
             std::optional<filesystem::FileIdentity> identity);

  std::string path_;
  // Released when the last copy goes.
  std::shared_ptr<void> hold_;
  // Nothing for a file that did not exist when the lock was taken.
  std::optional<filesystem::FileIdentity> identity_;
};

}  // namespace common
