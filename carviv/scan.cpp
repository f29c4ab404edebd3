/*
 * Reads the cars below a root into catalogue rows. The scan first checks the root, then collects
 * the archive paths, and maps and parses the archives one after another. A car that fails is added
 * to the failures and the loop goes on, so the result can hold both cars and failures.
 */
#include <algorithm>

#include "carviv/carviv.hpp"
#include "carviv/folder_listing.hpp"
#include "carviv/paths.hpp"
#include "common/utf8.hpp"
#include "fedata/fedata.hpp"

namespace carviv {

namespace {

// Duplicates stays empty here, because it depends on the other cars of the list.
Info carInfo(const std::string& path, const std::string& entry, const fedata::File& record) {
  Info car;
  car.Folder = folderName(path);
  car.Viv = path;
  car.Entry = entry;
  car.CarID = record.CarID();
  car.Serial = record.Serial();
  car.Name = record.CarName();
  car.Manufacturer = record.Manufacturer();
  car.Class = record.ClassName();
  car.ClassRaw = record.CarClass();
  car.Police = record.PoliceName();
  car.PoliceFlag = record.PoliceFlag();
  car.Bonus = record.Bonus();
  car.Upgradable = record.Upgradable();
  car.DLC = record.DLC();
  car.Roof = record.RoofName();
  car.Price = record.BasePrice();
  car.PriceText = record.PriceText();
  car.PreviousGame = record.Previous();
  return car;
}

// The row owns its strings, so it does not need the mapping after this returns.
common::Result<Info> readCar(const std::string& path, std::string_view lang) {
  // Only the directory and one entry are looked at, so the archive is mapped
  // rather than read whole.
  const auto archive = viv::MapFile(path);
  if (!archive) return std::unexpected(archive.error());
  return ArchiveInfo(path, *archive, lang);
}

}  // namespace

common::Result<Info> ArchiveInfo(const std::string& path, const viv::File& archive,
                                 std::string_view lang) {
  // The empty entry name leaves the choice to lang.
  const auto entry = FindFedata(archive, {}, lang);
  if (!entry) return std::unexpected(common::wrap(path, entry.error()));
  const auto record = fedata::Parse(entry->data.span());
  if (!record) return std::unexpected(common::wrapEntry(path, entry->name, record.error()));
  return carInfo(path, entry->name, *record);
}

common::Result<ScanResult> Scan(const std::string& root, std::string_view lang,
                                const ScanProgress& progress) {
  const auto folder = isFolder(root);
  if (!folder) return std::unexpected(folder.error());
  if (!*folder) return common::failf("carviv: {} is not a directory", root);

  auto archives = findCarArchives(root);
  if (!archives) return std::unexpected(archives.error());
  // A root whose only finds are subfolders that cannot be listed passes this check, so the caller
  // gets their reasons instead of a message that there is no car.
  if (archives->Paths.empty() && archives->Unlisted.empty()) {
    return common::failf(
        "carviv: no car.viv found in {} or its subfolders; point DIR at the folder holding "
        "car00, car01, ...",
        root);
  }

  ScanResult scanned;
  scanned.Cars.reserve(archives->Paths.size());
  scanned.Failures = std::move(archives->Unlisted);
  std::size_t done = 0;
  for (const std::string& path : archives->Paths) {
    auto car = readCar(path, lang);
    if (car) {
      scanned.Cars.push_back(std::move(*car));
    } else {
      scanned.Failures.push_back({folderName(path), car.error()});
    }
    // Failed cars count as done too, but unlisted folders are not in the total: three archives and
    // one unlisted folder report 1, 2 and 3 of 3.
    if (progress) progress(++done, archives->Paths.size());
  }
  // The unlisted folders come first and the unreadable cars after them, so the two runs need one
  // common order: car05 unlisted and Car02 unreadable become Car02, car05.
  std::stable_sort(scanned.Failures.begin(), scanned.Failures.end(),
                   [](const ScanFailure& a, const ScanFailure& b) {
                     return common::toLower(a.Folder) < common::toLower(b.Folder);
                   });
  return scanned;
}

}  // namespace carviv
