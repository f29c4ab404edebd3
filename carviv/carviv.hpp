#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_writer.hpp"
#include "fedata/fedata.hpp"
#include "viv/viv.hpp"

namespace carviv {

// Language extensions of fedata entries ("fedata." + extension), most preferred first.
inline constexpr auto& Languages = fedata::Languages;

// One car of the catalogue, filled from the fedata record of its archive.
struct Info {
  std::string Folder;  // name of the folder holding the archive
  std::string Viv;     // path of the archive
  std::string Entry;   // fedata entry name as stored
  std::string CarID;
  std::uint16_t Serial = 0;
  std::string Name;
  std::string Manufacturer;
  std::string Class;
  std::uint8_t ClassRaw = 0;
  std::string Police;
  std::uint8_t PoliceFlag = 0;  // the police nibble, still in the high four bits
  bool Bonus = false;
  bool Upgradable = false;
  bool DLC = false;
  std::string Roof;
  std::int32_t Price = 0;
  std::string PriceText;
  // The record is of the previous game of the series; it has no bonus,
  // upgrade, roof or price fields, which read as false, "solid" and 0.
  bool PreviousGame = false;
  // Subset of "serial", "car_id", "name" in that order; filled by MarkDuplicates.
  std::vector<std::string> Duplicates;
};

// The car's JSON object; "duplicates" only when there are any, "previous_game"
// only for a car of the previous game.
void WriteJSON(common::JsonWriter& writer, const Info& info);
// Its members alone, for an object that holds more.
void WriteJSONMembers(common::JsonWriter& writer, const Info& info);
// An array of car objects.
void WriteJSON(common::JsonWriter& writer, const std::vector<Info>& cars);

// Fedata entry lookup inside an archive.

struct FedataEntry {
  std::string name;  // as stored in the archive
  common::SharedBytes data;
};

// The fedata entry named exactly by entry (ignoring case), else the one of
// language lang, else the first available. entry wins over lang.
common::Result<FedataEntry> FindFedata(const viv::File& archive, std::string_view entry,
                                       std::string_view lang);
// Stored names of the fedata entries of the known languages, in Languages order.
std::vector<std::string> FindFedataLanguages(const viv::File& archive);
// The first entry whose whole name matches (ignoring case), else the first whose
// base name does.
std::optional<std::size_t> findEntry(const viv::File& archive, std::string_view name);
// Every entry name in archive order joined with ", ", or "none".
std::string entryList(const viv::File& archive);
// The part of an entry name after its last "/" or "\".
std::string baseName(std::string_view name);

// A fedata record of an archive and the entry it is stored in.
struct FedataRecord {
  std::string entry;
  fedata::File file;
};

// The records a change goes to: for lang "all" (any case) the record of every
// language entry, else the one record FindFedata chooses. path names the
// archive in errors.
common::Result<std::vector<FedataRecord>> FedataRecords(const std::string& path,
                                                        const viv::File& archive,
                                                        std::string_view entry,
                                                        std::string_view lang);
// Puts the record's bytes back into its entry of the archive read from path.
common::Status StoreFedata(viv::File& archive, const std::string& path, const FedataRecord& record);

// Car folders.

// The folders of an installation that hold its cars, below its root.
inline constexpr std::array<std::string_view, 2> InstallationCarFolders = {"DATA/CARS",
                                                                           "SAVEDATA/CARS"};

// Told after each car read: how many are read of how many there are.
using ScanProgress = std::function<void(std::size_t done, std::size_t total)>;
// A car folder whose car cannot be read: the folder cannot be listed, or its
// archive or record is broken.
struct ScanFailure {
  std::string Folder;  // name of the car's folder
  common::Error Reason;
};
// What a scan found: the cars it could read, ordered by carDirectories, and
// the car folders it could not, ordered by their lower-cased names.
struct ScanResult {
  std::vector<Info> Cars;
  std::vector<ScanFailure> Failures;
};
// Every car under root: the archive of root itself and those of its immediate
// subfolders. One broken car does not hide the others; only a root that
// cannot be read or holds no car fails the scan.
common::Result<ScanResult> Scan(const std::string& root, std::string_view lang,
                                const ScanProgress& progress = {});
// The car of one archive read from path: its fedata record of language lang
// (or the first available) as a catalogue row.
common::Result<Info> ArchiveInfo(const std::string& path, const viv::File& archive,
                                 std::string_view lang);
// The car archives of root and its immediate subfolders, and the subfolders
// that cannot be listed.
struct CarArchives {
  // Ordered by the lower-cased name of the folder holding each.
  std::vector<std::string> Paths;
  // In listing order.
  std::vector<ScanFailure> Unlisted;
};
common::Result<CarArchives> findCarArchives(const std::string& root);
// The paths of findCarArchives; a subfolder that cannot be listed fails.
common::Result<std::vector<std::string>> carDirectories(const std::string& root);
// The path of the first non-folder entry of folder named car.viv (ignoring
// case), nothing when there is none. A folder that cannot be listed fails: it
// may hold a car that would otherwise go missing without a word.
common::Result<std::optional<std::string>> carVivPath(const std::string& folder);

// Ordering.

// Comparators return -1, 0 or +1.
using Comparator = int (*)(const Info&, const Info&);

// The accepted sort column names, in the order shown to users.
std::vector<std::string> SortColumns();
// Sorts by the column, then class rank, name and folder.
common::Status SortBy(std::vector<Info>& cars, std::string_view column);
// B 0, A 1, AA 2, AAA 3, any other code 4.
int classRank(std::uint8_t code);
int compareFolder(const Info& a, const Info& b);
int compareCarID(const Info& a, const Info& b);
int compareName(const Info& a, const Info& b);
int compareManufacturer(const Info& a, const Info& b);
int compareClass(const Info& a, const Info& b);

// Duplicates.

// Refills Duplicates of every car from the groups of equal serials, car IDs and
// name-plus-class pairs.
void MarkDuplicates(std::vector<Info>& cars);
// The car ID trimmed and lower-cased.
std::string duplicateCarIDKey(const Info& car);
// The name trimmed and lower-cased, a NUL, then the class text.
std::string duplicateNameKey(const Info& car);

}  // namespace carviv
