#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bytes.hpp"
#include "common/change_lock.hpp"
#include "common/error.hpp"

// Every file the program writes goes through here: a target is replaced only
// by a complete file whose data is already on the disk, a killed write leaves
// nothing behind, and many files written together cost the disk one wait.
namespace common {

// Receives a file's bytes piece by piece; a failure ends the file.
using PieceWriter = std::function<Status(ByteSpan)>;
// Makes a file's bytes, handing them to its argument piece by piece.
using FileProducer = std::function<Status(const PieceWriter&)>;

// Files replaced all together. add writes a file's bytes into a temporary
// file beside its target (one without a name where the system has them) and
// lets the system start writing it out; commit waits once until every
// temporary is on the disk, then puts each in its target's place and flushes
// each folder once. A batch dropped or failed before commit replaces nothing
// and leaves nothing behind.
//
// With a root, targets lie below that folder, and the folders between are
// made by commit: where a link or a file stands in their place it is replaced
// by a real folder, so that nothing is ever written outside root. Without one,
// a target that is a character device or a FIFO is written into at once, as a
// shell would, and a folder, socket or block device is refused.
//
// A batch made by intoNewFolder fills a folder that does not exist yet as a
// whole: its files are written into a temporary folder beside it (nothing is
// flushed file by file), and commit flushes the file system once and renames
// that folder into place, so that the folder appears whole or not at all.
class WriteBatch {
 public:
  explicit WriteBatch(std::string root = {});
  // root must not exist; its parent must.
  static WriteBatch intoNewFolder(std::string root) { return WriteBatch(std::move(root), true); }
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;

  Status add(const std::string& path, ByteSpan data);
  Status add(const std::string& path, std::span<const ByteSpan> pieces);
  // A failure of produce fails the batch.
  Status add(const std::string& path, const FileProducer& produce);
  // beforeReplacing, when given, runs once every file is on the disk and
  // before any target is replaced; its failure replaces nothing.
  Status commit(const std::function<Status()>& beforeReplacing = nullptr);
  // How many files wait for commit, and dropping those added after the first
  // count of them, as if they had never been added.
  std::size_t size() const;
  void discardFrom(std::size_t count);
  // Whether the batch fills a folder that did not exist.
  bool fillsNewFolder() const { return staged_ != nullptr; }

 private:
  struct Pending;
  struct Staged;
  WriteBatch(std::string root, bool newFolder);
  Status addToNewFolder(const std::string& path, const FileProducer& produce);
  Status commitNewFolder(const std::function<Status()>& beforeReplacing);

  std::string root_;
  std::vector<std::unique_ptr<Pending>> pending_;
  std::size_t maxOpen_;
  std::unique_ptr<Staged> staged_;
};

// Replaces path with one file, as a batch of one does.
Status writeFileAtomic(const std::string& path, ByteSpan data);
Status writeFileAtomic(const std::string& path, std::span<const ByteSpan> pieces);
Status writeFileAtomic(const std::string& path, const FileProducer& produce);
inline Status writeFileAtomic(const std::string& path, std::string_view text) {
  return writeFileAtomic(path, asBytes(text));
}

// Replaces the file that lock guards, as writeFileAtomic does, only when the
// lock confirms at the last moment that nobody changed it since it was read.
Status replaceLockedFile(const ChangeLock& lock, const std::string& path,
                         std::span<const ByteSpan> pieces);
inline Status replaceLockedFile(const ChangeLock& lock, const std::string& path, ByteSpan data) {
  return replaceLockedFile(lock, path, std::span<const ByteSpan>(&data, 1));
}

}  // namespace common
