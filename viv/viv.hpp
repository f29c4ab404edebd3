#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "viv/layout.hpp"

namespace viv {

inline constexpr std::string_view Magic = "BIGF";
inline constexpr std::int32_t kMaxEntries = 1048576;

struct Entry {
  // The stored name bytes, undecoded; may hold bytes that are not valid UTF-8.
  std::string Name;
  common::SharedBytes Data;
};

struct File {
  std::vector<Entry> Entries;

  // Names match without regard to case; every operation acts on the first match.
  std::optional<std::size_t> Find(std::string_view name) const;
  bool Set(std::string_view name, common::SharedBytes data);
  bool Add(std::string_view name, common::SharedBytes data);
  bool Remove(std::string_view name);
  // The canonical layout: header, directory, then the data back to back.
  common::Result<Layout> Canonical() const;
  // The canonical layout in one buffer.
  common::Result<common::ByteVector> Bytes() const;
};

// One directory entry as stored.
struct DirectoryEntry {
  std::string Name;
  std::int32_t Offset = 0;
  std::int32_t Length = 0;
};

// The directory of an archive of size bytes whose first bytes are head, with
// every check Read makes on it (an entry's range must lie inside the size);
// head may stop anywhere after the directory.
common::Result<std::vector<DirectoryEntry>> ReadDirectory(common::ByteSpan head,
                                                          std::uint64_t size);

// Entries refer into the given bytes; a borrowed buffer must outlive the archive.
common::Result<File> Read(common::SharedBytes data);
inline common::Result<File> Read(common::ByteSpan data) {
  return Read(common::SharedBytes::borrow(data));
}
common::Result<File> ReadFile(const std::string& path);
// Like ReadFile, through a read-only mapping of the file: for commands that
// look at a few entries of a large archive, or copy it elsewhere. The file must
// not be replaced while the archive lives (Windows refuses to).
common::Result<File> MapFile(const std::string& path);

}  // namespace viv
