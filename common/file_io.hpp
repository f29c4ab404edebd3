#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/file_system.hpp"

namespace common {

// The system's text for an errno value, in the lower-case form used in messages
// ("no such file or directory").
std::string systemErrorText(int error);
// "op path: reason" for a failed file-system call.
Error pathError(std::string_view op, std::string_view path, int error);

// The most read from a stream (a pipe, standard input), whose size is not known
// before it ends.
inline constexpr std::size_t kStreamLimit = std::size_t{64} << 20;

// A descriptor of a regular file. Pipes, devices and folders fail as
// "open PATH: not a regular file" before a byte is read, so that none of them
// can block the program or feed it without end.
Result<int> openRegularFile(const std::string& path);
// The same, with what the one look at the file told.
Result<filesystem::LookedAtFile> openRegularFileLooked(const std::string& path);
// The rest of an open file, closing it; a read past limit bytes fails.
Result<ByteVector> readOpenFile(int fd, const std::string& path, std::size_t limit);
// A regular file whole.
Result<ByteVector> readFile(const std::string& path);
// Regular files whole, in the order given, read one after another into one
// block of memory: many small files cost one allocation and lie back to back,
// so that they can be written out again as one piece. A file that changes size
// between its first look and its reading gets a block of its own.
Result<std::vector<SharedBytes>> readFiles(std::span<const std::string> paths);
// Any readable file whole, pipes included, up to kStreamLimit bytes.
Result<ByteVector> readStream(const std::string& path);
// A stream to its end, up to kStreamLimit bytes.
Result<ByteVector> readAll(std::FILE* stream);
Status writeAll(std::FILE* stream, ByteSpan bytes);

}  // namespace common
