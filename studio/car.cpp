/*
 * Reads a car's archive from the disk and turns the car profile's report on it into a verdict. The
 * file is stamped first, so that the size limit applies before the whole of it is read. Failures
 * to read become HTTP errors, and a finished verdict is shared as const.
 */
#include "studio/car.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "common/file_io.hpp"
#include "common/path_text.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"

namespace studio {

common::Result<FileStamp> stampOf(const std::string& path) {
  auto identity = common::filesystem::identityOf(path);
  // The cause is taken from errno, so no call that may change it can go between the failed lookup
  // and this line.
  if (!identity) return std::unexpected(common::pathError("stat", path, errno));
  return *identity;
}

Reply<std::shared_ptr<const viv::File>> readArchive(const std::string& path) {
  const auto stamp = stampOf(path);
  if (!stamp) return httpError(422, stamp.error().message);
  if (stamp->size > kMaxArchiveSize) {
    return httpError(413, fmt::format("{}: the archive has {} bytes; the studio loads at most {}",
                                      path, stamp->size, kMaxArchiveSize));
  }
  auto archive = viv::ReadFile(path);
  if (!archive) return httpError(422, archive.error().message);
  return std::make_shared<const viv::File>(std::move(*archive));
}

// The stamp is stored as given, so the caller must pass that of the version the archive was read
// from.
std::shared_ptr<const Verdict> judge(const viv::File& archive, FileStamp stamp) {
  const auto report = validation::Check("car", archive, 0);
  if (!report) return brokenVerdict(stamp, report.error().message);
  auto verdict = std::make_shared<Verdict>();
  verdict->stamp = stamp;
  verdict->issues = report->Issues;
  // A report that is valid and still has issues counts as "warnings".
  verdict->status = !report->Valid ? "errors" : report->Issues.empty() ? "ok" : "warnings";
  return verdict;
}

std::shared_ptr<const Verdict> brokenVerdict(FileStamp stamp, std::string message) {
  auto verdict = std::make_shared<Verdict>();
  verdict->stamp = stamp;
  verdict->status = "broken";
  verdict->issues.push_back({"", "error", std::move(message)});
  return verdict;
}

std::string fedataLanguage(std::string_view entry) {
  const std::string base = carviv::baseName(entry);
  const std::size_t dot = base.rfind('.');
  // "fedata.ENG" gives "eng"; a name without a dot is returned whole, in lower case.
  return common::toLower(dot == std::string::npos ? base : base.substr(dot + 1));
}

}  // namespace studio
