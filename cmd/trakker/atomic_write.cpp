#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "cmd/trakker/output.hpp"
#include "common/file_io.hpp"

namespace trakker {

namespace {

struct SplitPath {
  std::string directory;
  std::string name;
};

SplitPath splitPath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Creates "<dir>/.<name>.tmp-<digits>" exclusively with permissions 0600.
common::Result<std::pair<int, std::string>> createTemporary(const SplitPath& target) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::string prefix = target.directory + "/." + target.name + ".tmp-";
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::string candidate = prefix + std::to_string(random() % 10000000000ULL);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return std::pair{fd, candidate};
    if (errno != EEXIST)
      return std::unexpected(common::pathError("createtemp", prefix + "*", errno));
  }
  return std::unexpected(common::pathError("createtemp", prefix + "*", EEXIST));
}

// Removes the temporary file on every way out unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

common::Status writeEverything(int fd, const std::string& path, common::ByteSpan data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(common::pathError("write", path, errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

common::Status writeFileAtomic(const std::string& path, common::ByteSpan data) {
  const auto created = createTemporary(splitPath(path));
  if (!created) return std::unexpected(created.error());
  const auto [fd, temporaryPath] = *created;
  const TemporaryFile temporary(temporaryPath);

  if (auto written = writeEverything(fd, temporary.path(), data); !written) {
    ::close(fd);
    return written;
  }
  if (::close(fd) != 0) return std::unexpected(common::pathError("close", temporary.path(), errno));

  struct stat existing {};
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
  ::chmod(temporary.path().c_str(), mode);

  if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
    return common::failf("rename {} {}: {}", temporary.path(), path,
                         common::systemErrorText(errno));
  }
  return {};
}

}  // namespace trakker
