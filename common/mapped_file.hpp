#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace common {

// The file's bytes through a read-only mapping, unmapped when the last
// SharedBytes referring to it goes. Empty files and files that cannot be mapped
// are read whole instead. Errors read as those of readFile.
Result<SharedBytes> mapFile(const std::string& path);

// Where bytes inside a live mapping of mapFile come from, so that they can be
// copied file to file without passing through the process: a descriptor of
// the mapped file, the offset of the first byte and the path it was opened as.
// A mapping keeps no descriptor of its own, so that thousands of mapped files
// cost no open files: the file is opened again, and is the source only while
// its path still leads to the mapped file. The descriptor of the last file
// asked for is kept for the next question, until another file is asked for or
// the mapping goes. Nothing for other bytes, and on systems without such copies.
struct MappedSource {
  int fd = -1;
  std::uint64_t offset = 0;
  std::string path;
};
std::optional<MappedSource> mappedSource(ByteSpan bytes);

// Lets the system take back the memory of the whole pages of bytes when they
// lie inside a live mapping of mapFile, for a reader that is done with them:
// read again, they come back from the file. Nothing for other bytes, and on
// systems that do not give such pages back.
void releaseMappedPages(ByteSpan bytes);

// Stand-ins for the bytes of regular files of the sizes given, for a command
// that moves files into another file unread: each is a range of its own in a
// reserved region that no one may read (a read ends the process), and
// writeInto (common/temporary_file.hpp) copies the file in its place, file to
// file where the system can, checking that it still has its size. They cost
// neither memory nor a mapping. Nothing where the region cannot be reserved,
// and on systems without file-to-file copies.
std::optional<std::vector<SharedBytes>> standInFiles(std::span<const std::string> paths,
                                                     std::span<const std::uint64_t> sizes);

// The file that bytes inside a live stand-in stand for, and where in it they begin.
struct StandInSource {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t fileSize = 0;
};
std::optional<StandInSource> standInSource(ByteSpan bytes);

// Copies bytes into into (of the same size): a stand-in's from its file,
// which must still have its size, a mapped file's through a read of that
// file, so that a file shortened since it was looked at fails as "file
// changed while it was being read" instead of ending the process.
Status readBytesInto(ByteSpan bytes, std::span<std::uint8_t> into);

}  // namespace common
