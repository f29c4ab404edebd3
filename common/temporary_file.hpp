#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace common {

// A file being written until it takes its target's place. Where the system
// has files without a name it is one of those, so that a killed write leaves
// nothing behind; otherwise it is "<folder>/.<name>.trakker-tmp-<digits>"
// from the start. Whatever was made is removed on every way out that does not
// end in place. While it is written the file holds an advisory lock, so that
// removeStaleTemporaries tells a live temporary from one a killed process
// left. Messages name the target, never the temporary file.
class TemporaryFile {
 public:
  // The file is made in folder, which lies on the target's file system.
  TemporaryFile(std::string target, std::string folder);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Status create();
  // Bytes of a mapped file are copied file to file where the system can.
  Status write(ByteSpan data);
  // Lets the system start writing the data to the disk while more is written.
  void startSync();
  Status setPermissions(unsigned bits);
  // Waits until the data is on the disk.
  Status sync();
  int descriptor() const { return fd_; }
  // Puts the file in the target's place: linked straight to the target's name
  // where nothing is there, otherwise given a temporary name and at once
  // renamed over the target, so that a kill can leave a named temporary only
  // between those two calls.
  Status place();

 private:
  template <typename Make>
  Status createNamed(const std::string& folder, Make make);
  Status close();

  std::string target_;
  std::string folder_;
  unsigned permissions_ = 0644;
  int fd_ = -1;
  std::string path_;
};

// A folder being filled until it takes the place of target, which does not
// exist: "<parent>/.<name>.trakker-tmp-<digits>" beside it, named and locked
// as a temporary file is, so that removeStaleTemporaries takes away what a
// killed process left. Removed with all it holds on every way out that does
// not end in place. Messages name the target.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string target);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  Status create();
  const std::string& path() const { return path_; }
  // A descriptor of the folder where the system has them for folders, else -1.
  int descriptor() const { return fd_; }
  // Renames the folder to the target, never over anything that took that
  // name meanwhile, and flushes the parent folder.
  Status place();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
};

// Writes all of data at fd's position; bytes of a mapped file are copied
// file to file where the system can. Messages name target.
Status writeInto(int fd, ByteSpan data, const std::string& target);

// Whether a file name (without its folder) is one this program gives its
// temporary files, or gave them before they were locked
// (".<name>.tmp-<digits>"): such a file is never an entry of a project.
bool isTemporaryName(std::string_view name);

// Removes the temporaries in folder of the targets named (names without their
// folder) that no running process holds: those a kill left behind, folders
// with all they hold included.
void removeStaleTemporaries(const std::string& folder, const std::set<std::string>& targetNames);

}  // namespace common
