/*
 * Replaces a car's archive on the disk under two locks and keeps the bytes it had in the history.
 * Both kinds of save end in rewriteArchive, which reads the file, hands the bytes to a callback
 * and writes what comes back: an edit parses the archive and lays it out anew, while a restore
 * passes stored bytes through. Errors travel back as HTTP replies. Listing the history as JSON
 * takes neither lock.
 */
#include "studio/archive_change.hpp"

#include <mutex>

#include <fmt/format.h>

#include "common/atomic_write.hpp"
#include "common/change_lock.hpp"
#include "common/file_io.hpp"
#include "common/json_writer.hpp"
#include "common/strings.hpp"
#include "studio/history.hpp"

namespace studio {

namespace {

// The entries that differ between the two archives, by name.
std::string changedEntries(const viv::File& before, const viv::File& after) {
  // Entries of the new archive come first, in its order, then those that only the old one had, so
  // a.tga renamed to b.tga reads "added b.tga, removed a.tga".
  std::vector<std::string> changed;
  for (const viv::Entry& entry : after.Entries) {
    const auto old = before.Find(entry.Name);
    if (!old) {
      changed.push_back("added " + entry.Name);
    } else if (!std::ranges::equal(before.Entries[*old].Data.span(), entry.Data.span())) {
      changed.push_back(entry.Name);
    }
  }
  for (const viv::Entry& entry : before.Entries) {
    if (!after.Find(entry.Name)) changed.push_back("removed " + entry.Name);
  }
  return changed.empty() ? "nothing" : common::join(changed, ", ");
}

}  // namespace

Reply<void> rewriteArchive(Car& car, const ArchiveRewrite& rewrite) {
  // Held until the return, so that no other save of this car comes between the read and the
  // replacement. The mutex is not recursive: a rewrite callback must not save the same car again.
  const std::lock_guard hold(car.saving);
  const auto lock = common::ChangeLock::take(car.path);
  if (!lock) return httpError(409, lock.error().message);
  const auto stamp = stampOf(car.path);
  if (!stamp) return httpError(422, stamp.error().message);
  if (stamp->size > kMaxArchiveSize) {
    return httpError(413, fmt::format("{}: the archive has {} bytes; the studio changes at most {}",
                                      car.path, stamp->size, kMaxArchiveSize));
  }
  // Read whole, not mapped: the file is about to be replaced.
  auto read = common::readFile(car.path);
  if (!read) return httpError(422, read.error().message);
  const common::SharedBytes current = common::SharedBytes::own(std::move(*read));
  auto replacement = rewrite(current);
  if (!replacement) return std::unexpected(replacement.error());
  // The state before is on the disk before the archive is replaced.
  const History history(car.root, car.historyFolder);
  const auto kept = history.keep(current.span(), replacement->change);
  if (!kept) {
    return httpError(500, common::wrap("keeping the archive in the history", kept.error()).message);
  }
  if (auto written = common::replaceLockedFile(*lock, car.path, replacement->layout.spans());
      !written) {
    // The archive is as it was, so the version is no earlier state.
    history.drop(*kept);
    return httpError(500, written.error().message);
  }
  return {};
}

Reply<void> changeArchive(Car& car, const ArchiveEdit& edit, std::string caption) {
  return rewriteArchive(car, [&](const common::SharedBytes& current) -> Reply<ArchiveBytes> {
    auto before = viv::Read(current);
    if (!before) return httpError(422, common::wrap(car.path, before.error()).message);
    // The edit gets a copy, so that the archive as read remains for changedEntries to compare
    // with.
    viv::File archive = *before;
    if (auto edited = edit(archive); !edited) return std::unexpected(edited.error());
    auto layout = archive.Canonical();
    if (!layout) return httpError(500, layout.error().message);
    const std::string entries = changedEntries(*before, archive);
    // With the caption "paint" and car.tga as the one changed entry, the history says "paint
    // (car.tga)"; without a caption it says "car.tga".
    return ArchiveBytes{std::move(*layout),
                        caption.empty() ? entries : caption + " (" + entries + ")"};
  });
}

Reply<void> restoreArchive(Car& car, std::string_view id) {
  const History history(car.root, car.historyFolder);
  // Read before rewriteArchive is called, so that an id that cannot be read ends in a 404 with no
  // lock taken and no version kept.
  auto bytes = history.read(id);
  if (!bytes) return httpError(404, bytes.error().message);
  const std::string change = fmt::format("restored version {}", id);
  const auto version = common::SharedBytes::own(std::move(*bytes));
  return rewriteArchive(car, [&](const common::SharedBytes&) -> Reply<ArchiveBytes> {
    ArchiveBytes replacement{{}, change};
    // The stored bytes go in whole, without viv::Read or Canonical, so that the entries are not
    // laid out again.
    replacement.layout.append(version);
    return replacement;
  });
}

std::string historyJSON(const Car& car) {
  common::JsonWriter writer;
  writer.beginObject();
  writer.key("versions");
  writer.beginArray();
  for (const HistoryVersion& version : History(car.root, car.historyFolder).versions()) {
    writer.beginObject();
    writer.member("id", version.id);
    writer.member("time", version.time);
    writer.member("change", version.change);
    writer.member("size", version.size);
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.finish();
}

}  // namespace studio
