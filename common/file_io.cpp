#include "common/file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/file_system.hpp"

namespace common {

std::string systemErrorText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] + 32);
  }
  return text;
}

Error pathError(std::string_view op, std::string_view path, int error) {
  return Error{fmt::format("{} {}: {}", op, path, systemErrorText(error))};
}

namespace {

std::string limitText(std::size_t limit) {
  return fmt::format("input larger than {} MiB", limit >> 20);
}

}  // namespace

Result<int> openRegularFile(const std::string& path) {
  const int fd = filesystem::openForReading(path);
  if (fd < 0) return std::unexpected(pathError("open", path, errno));
  if (!filesystem::regularFileSize(fd)) {
    filesystem::closeFile(fd);
    return failf("open {}: not a regular file", path);
  }
  return fd;
}

Result<ByteVector> readOpenFile(int fd, const std::string& path, std::size_t limit) {
  // Read straight into a buffer of the file's size; a file that grows while it is
  // read, or has no size (a pipe), grows the buffer as it goes.
  const std::size_t expected = filesystem::regularFileSize(fd).value_or(0);
  ByteVector data(expected > 0 ? std::min(expected, limit) : std::size_t{1} << 16);
  std::size_t filled = 0;
  std::uint8_t probe[4096];
  for (;;) {
    // A full buffer is most likely the whole file: ask for more in a small
    // probe before growing it.
    const bool full = filled == data.size();
    const long long got =
        full ? filesystem::readSome(fd, probe, sizeof probe)
             : filesystem::readSome(fd, data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      filesystem::closeFile(fd);
      return std::unexpected(pathError("read", path, error));
    }
    if (got == 0) break;
    if (full) {
      if (filled + static_cast<std::size_t>(got) > limit) {
        filesystem::closeFile(fd);
        return failf("read {}: {}", path, limitText(limit));
      }
      data.resize(std::min(data.size() * 2, limit));
      std::copy(probe, probe + got, data.begin() + static_cast<std::ptrdiff_t>(filled));
    }
    filled += static_cast<std::size_t>(got);
  }
  filesystem::closeFile(fd);
  data.resize(filled);
  return data;
}

Result<ByteVector> readFile(const std::string& path) {
  const auto fd = openRegularFile(path);
  if (!fd) return std::unexpected(fd.error());
  return readOpenFile(*fd, path, SIZE_MAX);
}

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
    if (data.size() + got > kStreamLimit) return fail(limitText(kStreamLimit));
    data.insert(data.end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      if (std::ferror(stream)) return fail(systemErrorText(errno));
      return data;
    }
  }
}

Status writeAll(std::FILE* stream, ByteSpan bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return fail(fmt::format("write: {}", systemErrorText(errno)));
  }
  if (std::fflush(stream) != 0) return fail(fmt::format("write: {}", systemErrorText(errno)));
  return {};
}

}  // namespace common
