/*
 * Holds the cars of one installation and what has been read from their archives. rescan builds the
 * list from the disk, and carsJSON runs it before writing the list with each car's verdict or a
 * request for one. archive loads a car's archive on demand, and remember limits how many stay in
 * memory. A cached record or archive is reused only while its stamp equals that of the file.
 * listLock_ guards the lists, keptLock_ the recently used cars, and each car has locks for its own
 * parts.
 */
#include "studio/installation.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include <fmt/format.h>

#include "common/file_system.hpp"
#include "common/json_writer.hpp"
#include "common/path_text.hpp"
#include "common/strings.hpp"
#include "studio/history.hpp"

namespace studio {

namespace {

// How many archives stay in memory between requests.
constexpr std::size_t kKeptArchives = 8;

// The folder name made safe for a URL, then a hash of the whole path, so that
// the same folder name under DATA and SAVEDATA gives two keys.
std::string keyOf(const std::string& path, const std::string& folder) {
  std::string key;
  for (const char c : folder) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Works byte by byte: "my car" becomes "my_car", and a letter of two UTF-8 bytes becomes two
    // underscores.
    key += plain ? c : '_';
  }
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    // The cast gives bytes above 127 the same value whether char is signed or not. The
    // multiplication is meant to wrap at 32 bits.
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return fmt::format("{}-{:08x}", key, hash);
}

// Reads the car's record again when its archive changed since.
void refreshRecord(Car& car) {
  // Taken before the archive is read: if the file changes in between, the older stamp is the one
  // stored, and the next refresh reads again.
  const auto stamp = stampOf(car.path);
  const std::lock_guard hold(car.recordLock);
  if (!stamp) {
    // Without a stamp carsJSON treats the car as broken, and the next refresh that finds the file
    // reads it.
    car.recordStamp.reset();
    car.record.reset();
    car.recordError = stamp.error().message;
    return;
  }
  if (car.recordStamp == *stamp) return;
  // Set even if the reading below fails, so a broken archive is not read again until it changes;
  // recordError keeps the reason.
  car.recordStamp = *stamp;
  car.record.reset();
  car.recordError.clear();
  // Only the directory and one entry are looked at, so the archive is mapped.
  const auto archive = viv::MapFile(car.path);
  auto info = archive ? carviv::ArchiveInfo(car.path, *archive, "")
                      : common::Result<carviv::Info>(std::unexpected(archive.error()));
  if (info) {
    car.record = std::move(*info);
  } else {
    car.recordError = info.error().message;
  }
}

void writeBadge(common::JsonWriter& writer, const std::shared_ptr<const Verdict>& verdict) {
  writer.beginObject();
  writer.member("status", verdict ? verdict->status : std::string("pending"));
  writer.member("issues", verdict ? verdict->issues.size() : 0);
  writer.endObject();
}

}  // namespace

Installation::Installation(std::string root) : root_(std::move(root)) {}

common::Status Installation::rescan() {
  // Each archive with the folder of the installation it was found in.
  std::vector<std::pair<std::string, std::string_view>> paths;
  std::vector<std::string> looked;
  bool anyFolder = false;
  for (const std::string_view list : carviv::InstallationCarFolders) {
    const std::string folder = common::joinPath(root_, list);
    looked.push_back(folder);
    std::error_code error;
    // One missing folder is fine; it is an error only when none of them exists.
    if (!std::filesystem::is_directory(common::toPath(folder), error)) continue;
    anyFolder = true;
    auto found = carviv::carDirectories(folder);
    // Leaves before the list is touched, so a failed scan keeps the previous one.
    if (!found) return std::unexpected(found.error());
    for (std::string& path : *found) paths.emplace_back(std::move(path), list);
  }
  if (!anyFolder) {
    return common::failf("no car folder found; looked for {}", common::join(looked, ", "));
  }

  std::vector<std::shared_ptr<Car>> cars;
  std::map<std::string, std::shared_ptr<Car>, std::less<>> byKey;
  {
    const std::lock_guard hold(listLock_);
    std::map<std::string, std::shared_ptr<Car>> byPath;
    for (const auto& car : cars_) byPath[car->path] = car;
    for (const auto& [path, list] : paths) {
      auto known = byPath.find(path);
      // Reusing the object by path keeps its key, locks and cached data across scans. A car gone
      // from the disk leaves the list but lives on while a request still holds it.
      std::shared_ptr<Car> car = known != byPath.end() ? known->second : nullptr;
      if (!car) {
        car = std::make_shared<Car>();
        car->path = path;
        car->folder = common::lastPathElement(common::parentPath(path));
        car->root = root_;
        car->historyFolder = common::joinPath(common::joinPath(kHistoryFolder, list), car->folder);
        car->key = keyOf(path, car->folder);
        // Two paths of one hash: the later one numbered.
        for (int n = 2; byKey.contains(car->key); ++n)
          car->key = keyOf(path, car->folder) + "-" + std::to_string(n);
      }
      byKey[car->key] = car;
      cars.push_back(car);
    }
    // Copied, not moved, because the loop after the lock still needs the list.
    cars_ = cars;
    byKey_ = std::move(byKey);
  }
  // Runs outside listLock_, so find and the other lookups need not wait while archives are read.
  for (const auto& car : cars) refreshRecord(*car);
  return {};
}

std::vector<carviv::Info> Installation::records() const {
  std::vector<std::shared_ptr<Car>> cars;
  {
    const std::lock_guard hold(listLock_);
    // The copy lets the loop take each recordLock without holding listLock_.
    cars = cars_;
  }
  std::vector<carviv::Info> records;
  for (const auto& car : cars) {
    const std::lock_guard hold(car->recordLock);
    if (car->record) records.push_back(*car->record);
  }
  return records;
}

Reply<std::string> Installation::carsJSON() {
  if (auto scanned = rescan(); !scanned) return httpError(500, scanned.error().message);
  std::vector<std::shared_ptr<Car>> cars;
  {
    const std::lock_guard hold(listLock_);
    cars = cars_;
  }
  std::vector<carviv::Info> records;
  std::map<std::string, std::shared_ptr<Car>> byPath;
  std::vector<std::shared_ptr<Car>> broken;
  std::map<std::string, FileStamp> stamps;
  for (const auto& car : cars) {
    const std::lock_guard hold(car->recordLock);
    // Copied under the same lock as the record, so the verdict is looked up for the file state
    // that the record describes.
    if (car->recordStamp) stamps[car->path] = *car->recordStamp;
    if (car->record) {
      records.push_back(*car->record);
      byPath[car->path] = car;
    } else {
      broken.push_back(car);
    }
  }
  if (auto sorted = carviv::SortBy(records, "serial"); !sorted) {
    return httpError(500, sorted.error().message);
  }
  carviv::MarkDuplicates(records);

  common::JsonWriter writer;
  const auto writeBadgeOf = [&](const std::shared_ptr<Car>& car) {
    writer.key("validation");
    const auto stamp = stamps.find(car->path);
    // A car without a stamp could not be examined at all, so its verdict is made here from the
    // error and the worker is not asked.
    if (stamp == stamps.end()) return writeBadge(writer, brokenVerdict({}, car->recordError));
    auto verdict = knownVerdict(*car, stamp->second);
    // The check is left to the worker; this answer says "pending", and a later one can show the
    // result.
    if (!verdict) worker_.request(car);
    writeBadge(writer, verdict);
  };
  writer.beginObject();
  writer.member("root", root_);
  writer.key("cars");
  writer.beginArray();
  for (const carviv::Info& record : records) {
    // Sorting has reordered the records, so each finds its car again by path. at() throws on an
    // unknown path, so Viv must equal the path that refreshRecord gave to ArchiveInfo.
    const auto& car = byPath.at(record.Viv);
    writer.beginObject();
    carviv::WriteJSONMembers(writer, record);
    writer.member("key", car->key);
    writeBadgeOf(car);
    writer.endObject();
  }
  // Broken cars follow the sorted ones in scan order, with an error in place of the record's
  // members.
  for (const auto& car : broken) {
    writer.beginObject();
    writer.member("folder", car->folder);
    writer.member("viv", car->path);
    writer.member("key", car->key);
    writer.member("error", car->recordError);
    writeBadgeOf(car);
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.finish();
}

std::shared_ptr<Car> Installation::find(std::string_view key) const {
  const std::lock_guard hold(listLock_);
  const auto found = byKey_.find(key);
  return found == byKey_.end() ? nullptr : found->second;
}

std::shared_ptr<Car> Installation::findArchive(const std::string& path) const {
  const std::lock_guard hold(listLock_);
  // Goes through the cars one by one because sameFile, not equal text, decides the match.
  for (const auto& car : cars_) {
    if (common::filesystem::sameFile(car->path, path)) return car;
  }
  return nullptr;
}

Reply<std::shared_ptr<const viv::File>> Installation::archive(const std::shared_ptr<Car>& car) {
  const auto stamp = stampOf(car->path);
  if (!stamp) return httpError(422, stamp.error().message);
  std::shared_ptr<const viv::File> archive;
  {
    // Held during the read, so a second request for the same car waits and then finds the archive
    // cached.
    const std::lock_guard hold(car->archiveLock);
    if (car->archive && car->archiveStamp == *stamp) {
      archive = car->archive;
    } else {
      auto read = readArchive(car->path);
      if (!read) return std::unexpected(read.error());
      car->archive = *read;
      car->archiveStamp = *stamp;
      archive = *read;
    }
  }
  // Called after archiveLock is released, because remember takes the archiveLock of the cars it
  // drops. The local pointer keeps this archive alive even if it is dropped meanwhile.
  remember(car);
  return archive;
}

void Installation::forget(Car& car) {
  {
    const std::lock_guard hold(car.archiveLock);
    car.archive.reset();
    car.archiveStamp.reset();
  }
  {
    const std::lock_guard hold(car.verdictLock);
    car.verdict.reset();
  }
  const std::lock_guard hold(car.recordLock);
  // Clearing the stamp alone is enough to force a new read; the old record stays available to
  // records() until then.
  car.recordStamp.reset();
}

void Installation::remember(const std::shared_ptr<Car>& car) {
  std::vector<std::shared_ptr<Car>> dropped;
  {
    const std::lock_guard hold(keptLock_);
    // Removing first moves a known car to the front without listing it twice, so the back is the
    // one unused for longest. With eight cars kept, a ninth pushes that one out.
    kept_.remove(car);
    kept_.push_front(car);
    while (kept_.size() > kKeptArchives) {
      dropped.push_back(kept_.back());
      kept_.pop_back();
    }
  }
  // Released outside the list's lock: a car's lock is never taken under it.
  for (const auto& old : dropped) {
    const std::lock_guard hold(old->archiveLock);
    old->archive.reset();
    old->archiveStamp.reset();
  }
}

}  // namespace studio
