#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "carviv/carviv.hpp"
#include "common/error.hpp"
#include "common/file_system.hpp"
#include "studio/http_error.hpp"
#include "validation/car.hpp"
#include "viv/viv.hpp"

namespace studio {

// What tells one version of a file from the next without reading it: which
// file it is as well as its size and times, since a copy that keeps the
// modification time (cp -p, tar) has the size and time of the one it replaced.
using FileStamp = common::filesystem::FileIdentity;

common::Result<FileStamp> stampOf(const std::string& path);

// The car profile's verdict on one version of an archive.
struct Verdict {
  FileStamp stamp;
  // "ok", "warnings", "errors" or "broken" (the archive could not be read).
  std::string status;
  std::vector<validation::Issue> issues;
};

// One car archive of the installation, shared by the requests that work on it.
// Each part has its own lock, so that a slow archive holds up only the
// requests for that part of that car.
struct Car {
  std::string key;
  std::string path;
  std::string folder;
  // The installation's root, and the car's folder of the history below it.
  std::string root;
  std::string historyFolder;

  // Held by a save from reading the archive to replacing it.
  std::mutex saving;

  std::mutex recordLock;
  std::optional<FileStamp> recordStamp;
  std::optional<carviv::Info> record;
  std::string recordError;

  std::mutex verdictLock;
  std::shared_ptr<const Verdict> verdict;
  std::atomic<bool> verdictQueued = false;

  std::mutex archiveLock;
  std::optional<FileStamp> archiveStamp;
  std::shared_ptr<const viv::File> archive;
};

// Archives larger than this are not loaded.
inline constexpr std::uint64_t kMaxArchiveSize = 512ull << 20;

// The archive as it is on the disk now, read whole, so that a save may replace
// the file while a request still looks at the old version.
Reply<std::shared_ptr<const viv::File>> readArchive(const std::string& path);
// The car profile's verdict on the archive of that stamp.
std::shared_ptr<const Verdict> judge(const viv::File& archive, FileStamp stamp);
std::shared_ptr<const Verdict> brokenVerdict(FileStamp stamp, std::string message);

// The language of a fedata entry name: its extension, lower-cased.
std::string fedataLanguage(std::string_view entry);

}  // namespace studio
