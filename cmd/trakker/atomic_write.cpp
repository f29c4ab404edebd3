#include <cerrno>
#include <random>

#include "cmd/trakker/output.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"

namespace trakker {

namespace fs = common::filesystem;

namespace {

struct SplitPath {
  std::string directory;
  std::string name;
};

SplitPath splitPath(const std::string& path) {
#ifdef _WIN32
  const auto slash = path.find_last_of("/\\");
#else
  const auto slash = path.find_last_of('/');
#endif
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

// Creates "<dir>/.<name>.tmp-<digits>" exclusively with permissions 0600.
common::Result<std::pair<int, std::string>> createTemporary(const SplitPath& target) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::string prefix = target.directory + "/." + target.name + ".tmp-";
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::string candidate = prefix + std::to_string(random() % 10000000000ULL);
    const int fd = fs::createExclusive(candidate);
    if (fd >= 0) return std::pair{fd, candidate};
    if (errno != EEXIST)
      return std::unexpected(common::pathError("createtemp", prefix + "*", errno));
  }
  return std::unexpected(common::pathError("createtemp", prefix + "*", EEXIST));
}

// Removes the temporary file on every way out; after the rename it finds nothing.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() { fs::removeFile(path_); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

common::Status writeEverything(int fd, const std::string& path, common::ByteSpan data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const long long n = fs::writeSome(fd, data.data() + done, data.size() - done);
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
    fs::closeFile(fd);
    return written;
  }
  if (fs::closeFile(fd) != 0) {
    return std::unexpected(common::pathError("close", temporary.path(), errno));
  }
  fs::setPermissionBits(temporary.path(), fs::permissionBits(path).value_or(0644));
  return fs::replaceFile(temporary.path(), path);
}

}  // namespace trakker
