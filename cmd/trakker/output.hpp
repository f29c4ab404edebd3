#pragma once

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "viv/viv.hpp"

namespace trakker {

common::Status writeStdout(common::ByteSpan bytes);
// One line on standard error, after what standard output holds so far: prefix,
// then text with its control characters escaped. A failure to write it is not
// reported, since there is nowhere left to report it.
void writeStderrLine(std::string_view prefix, std::string_view text);
// A "warning: " line on standard error.
inline void warn(std::string_view message) {
  writeStderrLine("warning: ", message);
}
inline common::Status writeStdout(std::string_view text) {
  return writeStdout(common::asBytes(text));
}
// A JSON document (from common::JsonWriter::finish) on standard output.
common::Status writeJSON(std::string_view document);
// Replaces path with data through a temporary file in the same folder.
common::Status writeFileAtomic(const std::string& path, common::ByteSpan data);
// The same with the data given as consecutive pieces.
common::Status writeFileAtomic(const std::string& path, std::span<const common::ByteSpan> pieces);
inline common::Status writeFileAtomic(const std::string& path, std::string_view text) {
  return writeFileAtomic(path, common::asBytes(text));
}
// The same with the data made by produce, which hands it to its argument
// piece by piece; a failure of produce leaves the target as it was.
using PieceWriter = std::function<common::Status(common::ByteSpan)>;
common::Status writeFileAtomicFrom(
    const std::string& path, const std::function<common::Status(const PieceWriter&)>& produce);

// Files replaced together, each as safely as by writeFileAtomic: write puts a
// file's bytes into a temporary file and lets the system start writing them to
// the disk; commit then waits until every temporary is on the disk and only
// then renames each over its target. Waiting for all at once costs the disk
// far fewer pauses than flushing one file after the other. Targets of a batch
// dropped without commit stay as they were, and nothing of it is left behind.
// A batch holds at most kMaxPending files open: one more commits those first.
class AtomicWriteBatch {
 public:
  static constexpr std::size_t kMaxPending = 64;

  AtomicWriteBatch();
  ~AtomicWriteBatch();
  AtomicWriteBatch(const AtomicWriteBatch&) = delete;
  AtomicWriteBatch& operator=(const AtomicWriteBatch&) = delete;

  common::Status write(const std::string& path, std::span<const common::ByteSpan> pieces);
  common::Status commit();

 private:
  struct Pending;
  std::vector<std::unique_ptr<Pending>> pending_;
};

// While one lives, the files that writeFileAtomic replaces are flushed to the
// disk as always, but each folder they were renamed in is flushed only once,
// when the batch ends: for commands that write many files into one folder.
// A batch made while another lives leaves the work to the outer one.
class FolderSyncBatch {
 public:
  FolderSyncBatch();
  ~FolderSyncBatch();
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

 private:
  std::set<std::string> folders_;
};

// "entry" for one, "entries" for any other count.
inline std::string entryWord(std::size_t count) {
  return count == 1 ? "entry" : "entries";
}

// Serialises the archive and replaces the file at path with it.
common::Status writeArchive(const viv::File& archive, const std::string& path);

}  // namespace trakker
