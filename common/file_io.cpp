/*
 * Reads whole files and streams into memory and writes bytes to a stream, turning each failure
 * into a one-line Error. Paths go through the filesystem functions to a descriptor, which readInto
 * drains; readOpenFile and readExactly build on it and both close the descriptor they are given,
 * whatever the outcome. Where a call sets errno, its text is taken before another system call can
 * overwrite it. readFiles packs many files into one block and falls back to readFile for a file
 * whose size does not match.
 */
#include "common/file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/file_system.hpp"
#include "common/path_text.hpp"

namespace common {

std::string systemErrorText(int error) {
  std::string text = std::strerror(error);
  // Only a capital followed by no second capital is lowered, so "No such file" becomes "no such
  // file" while a text opening with an acronym keeps its form.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] + 32);
  }
  return text;
}

// The caller passes errno as an argument, so it is captured before formatting can change it:
// "open", "a.txt" and ENOENT give "open a.txt: no such file or directory".
Error pathError(std::string_view op, std::string_view path, int error) {
  return Error{fmt::format("{} {}: {}", op, path, systemErrorText(error))};
}

namespace {

// Shifting by 20 turns bytes into whole MiB: kStreamLimit, 67108864 bytes, reads as 64.
std::string limitText(std::size_t limit) {
  return fmt::format("input larger than {} MiB", limit >> 20);
}

}  // namespace

Result<filesystem::LookedAtFile> openRegularFileLooked(const std::string& path) {
  const filesystem::LookedAtFile file = filesystem::openAndLook(path);
  if (file.fd < 0) return std::unexpected(pathError("open", path, errno));
  if (!file.regular) {
    // The caller gets only an error from here, so the descriptor must be closed now or it would
    // leak.
    filesystem::closeFile(file.fd);
    return failf("open {}: not a regular file", path);
  }
  return file;
}

Result<int> openRegularFile(const std::string& path) {
  const auto file = openRegularFileLooked(path);
  if (!file) return std::unexpected(file.error());
  return file->fd;
}

namespace {

// Reads into bytes until they are full or the file ends; how many were read.
// The descriptor stays open either way.
Result<std::size_t> readInto(int fd, const std::string& path, std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const long long got = filesystem::readSome(fd, bytes.data() + filled, bytes.size() - filled);
    // A signal that interrupts the read before any byte arrived is no failure; the same read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(pathError("read", path, errno));
    // Only the end of the file leaves the count below bytes.size(), and callers rely on that to
    // tell a short file from a full buffer.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// Reads slot.size() bytes of the open file into slot and closes it; whether
// the file held exactly that many.
Result<bool> readExactly(int fd, const std::string& path, std::span<std::uint8_t> slot) {
  const auto got = readInto(fd, path, slot);
  std::uint8_t probe;
  // A full slot is probed for one more byte to notice a file that grew. After a short read or an
  // error the first result is simply carried over, and the return below then gives false or that
  // error.
  const auto more = got && *got == slot.size() ? readInto(fd, path, std::span(&probe, 1)) : got;
  filesystem::closeFile(fd);
  if (!got) return std::unexpected(got.error());
  if (!more) return std::unexpected(more.error());
  return *got == slot.size() && *more == 0;
}

}  // namespace

Result<ByteVector> readOpenFile(int fd, const std::string& path, std::size_t limit) {
  // Read straight into a buffer of the file's size; a file that grows while it is
  // read, or has no size (a pipe), grows the buffer as it goes.
  const std::size_t expected = filesystem::regularFileSize(fd).value_or(0);
  // A size of 0 starts with 64 KiB, since a pipe reports none. A known size is capped at limit, so
  // a huge file costs no more memory than may be read.
  ByteVector data(expected > 0 ? std::min(expected, limit) : std::size_t{1} << 16);
  std::size_t filled = 0;
  std::uint8_t probe[4096];
  for (;;) {
    const auto got = readInto(fd, path, std::span(data).subspan(filled));
    if (!got) {
      filesystem::closeFile(fd);
      return std::unexpected(got.error());
    }
    filled += *got;
    if (filled < data.size()) break;
    // A full buffer is most likely the whole file: ask for more in a small
    // probe before growing it.
    const auto more = readInto(fd, path, probe);
    if (!more) {
      filesystem::closeFile(fd);
      return std::unexpected(more.error());
    }
    if (*more == 0) break;
    // Exactly limit bytes pass, because the probe then finds nothing and the loop has ended; one
    // byte more fails here.
    if (filled + *more > limit) {
      filesystem::closeFile(fd);
      return failf("read {}: {}", path, limitText(limit));
    }
    data.resize(std::min(data.size() * 2, limit));
    std::copy(probe, probe + *more, data.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += *more;
  }
  filesystem::closeFile(fd);
  // Drops the part of the buffer that was never filled, as when the file shrank after its size was
  // taken.
  data.resize(filled);
  return data;
}

Result<ByteVector> readFile(const std::string& path) {
  const auto fd = openRegularFile(path);
  if (!fd) return std::unexpected(fd.error());
  return readOpenFile(*fd, path, SIZE_MAX);
}

Result<std::vector<SharedBytes>> readFiles(std::span<const std::string> paths) {
  // The sizes as they are now; 0 for a file that cannot be looked at, whose
  // opening then reports why.
  std::vector<std::size_t> sizes;
  sizes.reserve(paths.size());
  std::size_t total = 0;
  for (const std::string& path : paths) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(toPath(path), error);
    // A size that would overflow the running total also counts as 0. Its slot is then empty,
    // readExactly finds more bytes than fit, and the file is read into its own buffer.
    sizes.push_back(error || size > SIZE_MAX - total ? 0 : static_cast<std::size_t>(size));
    total += sizes.back();
  }
  const std::shared_ptr<std::uint8_t[]> block = filesystem::memoryForReading(total);
  if (!block) return failf("read {} files: no memory for {} bytes", paths.size(), total);

  std::vector<SharedBytes> files;
  files.reserve(paths.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto fd = openRegularFile(paths[i]);
    if (!fd) return std::unexpected(fd.error());
    const std::span<std::uint8_t> slot(block.get() + offset, sizes[i]);
    const auto whole = readExactly(*fd, paths[i], slot);
    if (!whole) return std::unexpected(whole.error());
    // False means the file is now shorter or longer than its slot. readExactly has closed the
    // descriptor, so readFile opens the path again and starts from the beginning.
    if (*whole) {
      files.push_back(SharedBytes::share(block, slot));
    } else {
      auto bytes = readFile(paths[i]);
      if (!bytes) return std::unexpected(bytes.error());
      files.push_back(SharedBytes::own(std::move(*bytes)));
    }
    // Advances by the size first seen even when the slot went unused, so later files keep their
    // places: sizes 10, 20 and 5 lie at offsets 0, 10 and 30.
    offset += sizes[i];
  }
  return files;
}

// Opens without the regular-file check, which lets pipes through; the limit is what stops an
// endless source.
Result<ByteVector> readStream(const std::string& path) {
  const int fd = filesystem::openForReading(path);
  if (fd < 0) return std::unexpected(pathError("open", path, errno));
  return readOpenFile(fd, path, kStreamLimit);
}

Result<ByteVector> readAll(std::FILE* stream) {
  ByteVector data;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
    // Checked before the chunk is added, so data never grows past the limit.
    if (data.size() + got > kStreamLimit) return fail(limitText(kStreamLimit));
    data.insert(data.end(), chunk, chunk + got);
    // fread returns a short count only at the end or on an error, and ferror tells the two apart.
    if (got < sizeof chunk) {
      if (std::ferror(stream)) return fail(systemErrorText(errno));
      return data;
    }
  }
}

Status writeAll(std::FILE* stream, ByteSpan bytes) {
  // An empty span may have a null pointer, so fwrite is not called for it.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return fail(fmt::format("write: {}", systemErrorText(errno)));
  }
  // Buffered bytes may meet a full disk only when they are flushed, so success is reported after
  // the flush.
  if (std::fflush(stream) != 0) return fail(fmt::format("write: {}", systemErrorText(errno)));
  return {};
}

}  // namespace common
