#include "common/file_io.hpp"

#include <algorithm>
#include <cerrno>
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

Result<ByteVector> readFile(const std::string& path) {
  const int fd = filesystem::openForReading(path);
  if (fd < 0) return std::unexpected(pathError("open", path, errno));
  // Read straight into a buffer of the file's size; a file that grows while it is
  // read, or has no size (a pipe), grows the buffer as it goes.
  const std::size_t expected = filesystem::regularFileSize(fd).value_or(0);
  ByteVector data(expected > 0 ? expected : std::size_t{1} << 16);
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
      data.resize(data.size() * 2);
      std::copy(probe, probe + got, data.begin() + static_cast<std::ptrdiff_t>(filled));
    }
    filled += static_cast<std::size_t>(got);
  }
  filesystem::closeFile(fd);
  data.resize(filled);
  return data;
}

Result<ByteVector> readAll(std::FILE* stream) {
  ByteVector data;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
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
