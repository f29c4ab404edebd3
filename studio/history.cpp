/*
 * Keeps replaced archives as numbered files in one folder. The disk is the only record of them:
 * keep, trim and versions each list the folder anew through filesOf. keep writes a description and
 * the bytes as one batch and then trims, and drop takes a version back out. An id counts as a
 * version only through its ".viv" file. The class has no lock, so the caller must not run two
 * keeps on one folder at once, as both could pick the same id.
 */
#include "studio/history.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/json_members.hpp"
#include "common/json_writer.hpp"
#include "common/path_text.hpp"

namespace studio {

namespace {

constexpr std::size_t kIdDigits = 6;

// The fixed width makes text order the same as number order, which the sorted maps below rely on
// to tell old from new. Digits alone also keep an id from naming a path outside the folder.
bool isId(std::string_view text) {
  return text.size() == kIdDigits &&
         std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The ids of the folder's files by extension: ".viv" for versions, ".json"
// for descriptions.
std::map<std::string, std::map<std::string, std::uint64_t>> filesOf(const std::string& folder) {
  std::map<std::string, std::map<std::string, std::uint64_t>> files;
  std::error_code error;
  // A folder that does not exist yet sets error and yields no items, so the history simply starts
  // empty.
  for (const auto& item : std::filesystem::directory_iterator(common::toPath(folder), error)) {
    if (!item.is_regular_file(error)) continue;
    const std::filesystem::path name = item.path().filename();
    const std::string stem = common::fromPath(name.stem());
    if (!isId(stem)) continue;
    // 000012.viv and 000012.json land under two extensions with the same id.
    files[common::fromPath(name.extension())][stem] = item.file_size(error);
  }
  return files;
}

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

History::History(std::string root, std::string folder, HistoryBounds bounds)
    : root_(std::move(root)), folder_(std::move(folder)), bounds_(bounds) {}

std::string History::path(std::string_view id, std::string_view extension) const {
  return common::joinPath(common::joinPath(root_, folder_),
                          std::string(id) + std::string(extension));
}

common::Result<std::string> History::keep(common::ByteSpan bytes, std::string_view change) const {
  const auto files = filesOf(common::joinPath(root_, folder_));
  unsigned long last = 0;
  // The highest id of any extension counts, so a description left without its bytes still blocks
  // its number: with 000007.viv and 000008.json the next id is 000009.
  for (const auto& [extension, ids] : files) {
    if (!ids.empty()) last = std::max(last, std::stoul(ids.rbegin()->first));
  }
  const std::string id = fmt::format("{:0{}}", last + 1, kIdDigits);

  common::JsonWriter description;
  description.beginObject();
  description.member("time", now());
  description.member("change", change);
  description.endObject();
  // The description first, then the bytes that make it a version: the batch
  // puts its files in place in the order they were added.
  common::WriteBatch batch(root_);
  const std::string text = description.finish();
  if (auto added = batch.add(path(id, ".json"), common::asBytes(text)); !added) {
    return std::unexpected(added.error());
  }
  if (auto added = batch.add(path(id, ".viv"), bytes); !added) {
    return std::unexpected(added.error());
  }
  if (auto committed = batch.commit(); !committed) return std::unexpected(committed.error());
  // Trimming waits for the commit, so a failed write costs no older version.
  trim();
  return id;
}

void History::drop(std::string_view id) const {
  if (!isId(id)) return;
  // The bytes first, so that what is left is at most a description, never listed.
  common::filesystem::removeFile(path(id, ".viv"));
  common::filesystem::removeFile(path(id, ".json"));
}

void History::trim() const {
  const auto files = filesOf(common::joinPath(root_, folder_));
  const auto found = files.find(".viv");
  const std::map<std::string, std::uint64_t> none;
  const auto& kept = found == files.end() ? none : found->second;
  std::size_t count = 0;
  std::uint64_t bytes = 0;
  std::string oldestKept;
  for (auto version = kept.rbegin(); version != kept.rend(); ++version) {
    // With a limit of 100 bytes and sizes 60, 30, 40 and 5 from newest to oldest, 60 and 30 stay.
    // 40 would make 130 and ends the loop, so the 5 goes too although it would fit.
    const bool within = count < bounds_.versions && bytes + version->second <= bounds_.bytes;
    // The newest version passes whatever its size, even when it alone exceeds the bounds.
    if (count > 0 && !within) break;
    ++count;
    bytes += version->second;
    oldestKept = version->first;
  }
  // Everything older than the oldest version kept goes, and so do the
  // descriptions without a version, left by a save killed between the two.
  for (const auto& [extension, ids] : files) {
    for (const auto& [id, size] : ids) {
      const bool orphan = extension != ".viv" && !kept.contains(id);
      // Without any version oldestKept is empty and no id sorts before it, so just the orphans are
      // removed.
      if (id < oldestKept || orphan) common::filesystem::removeFile(path(id, extension));
    }
  }
}

std::vector<HistoryVersion> History::versions() const {
  const auto files = filesOf(common::joinPath(root_, folder_));
  std::vector<HistoryVersion> versions;
  const auto kept = files.find(".viv");
  if (kept == files.end()) return versions;
  for (auto version = kept->second.rbegin(); version != kept->second.rend(); ++version) {
    HistoryVersion item;
    item.id = version->first;
    item.size = version->second;
    // A missing or unreadable description does not hide the version; it is listed with time 0 and
    // an empty change.
    const auto text = common::readFile(path(item.id, ".json"));
    const auto document = text ? common::json::parse(*text) : common::Result<common::json::Json>();
    if (text && document && document->is_object()) {
      item.time = common::json::integerMember(*document, "time").value_or(0);
      item.change = common::json::textMember(*document, "change").value_or("");
    }
    versions.push_back(std::move(item));
  }
  return versions;
}

common::Result<common::ByteVector> History::read(std::string_view id) const {
  if (!isId(id)) return common::failf("no version {} in the history", id);
  const std::string file = path(id, ".viv");
  // A well-formed id without a file gets the same message as a malformed one.
  if (common::filesystem::kindOf(file, false) != common::filesystem::FileKind::regular) {
    return common::failf("no version {} in the history", id);
  }
  return common::readFile(file);
}

}  // namespace studio
