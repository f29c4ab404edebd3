/*
 * Lists the cars of an installation as a table or as JSON and warns about serials, car IDs and
 * names used by more than one car. The command parses its flags, scans one given folder or the two
 * default ones, sorts the cars, marks duplicates, warns, and then prints the listing. Cars that
 * cannot be read do not stop it: the scan functions add them to one counter passed by reference,
 * and a count above zero makes the command fail after the listing is out. Duplicates must be
 * marked before the table is built, because its cells read those marks.
 */
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "carviv/carviv.hpp"
#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/console.hpp"
#include "cmd/trakker/fedata_targets.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/progress.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"

namespace trakker {

namespace {

// Both paths are relative to the working directory, so a run without a folder argument finds cars
// only when started in the folder that contains these two.
const std::vector<std::string> defaultCarsDirs = {
    fmt::format("./{}", carviv::InstallationCarFolders[0]),
    fmt::format("./{}", carviv::InstallationCarFolders[1])};

// The readable cars of one folder, with a progress line over a large
// installation. Each car that cannot be read is warned about and counted in
// failed, so that the others are still listed.
common::Result<std::vector<carviv::Info>> scanCars(const std::string& folder, std::string_view lang,
                                                   std::size_t& failed) {
  // The scan runs inside a lambda so that the progress line is destroyed before the warnings below
  // are printed.
  auto scanned = [&] {
    ProgressLine progress("scanning", 0, "cars");
    return carviv::Scan(folder, lang, [&progress](std::size_t done, std::size_t total) {
      progress.update(done, total);
    });
  }();
  if (!scanned) return std::unexpected(scanned.error());
  for (const carviv::ScanFailure& failure : scanned->Failures) {
    warn(fmt::format("{}: {}", failure.Folder, failure.Reason.message));
  }
  failed += scanned->Failures.size();
  // Cars is a member of a local result, which a plain return would copy; the move hands the list
  // over instead.
  return std::move(scanned->Cars);
}

// Whether folder holds a car archive or car folders with one, as the cars
// folder of an installation does.
bool holdsCars(const std::string& folder) {
  const auto archives = carviv::findCarArchives(folder);
  return archives && !archives->Paths.empty();
}

// Joins the cars of the default folders. One folder that scans is enough for success, even if the
// other one failed; the first folder error is returned only when no folder could be scanned.
common::Result<std::vector<carviv::Info>> scanDefaultCars(std::string_view lang,
                                                          std::size_t& failed) {
  std::vector<carviv::Info> cars;
  std::optional<common::Error> firstError;
  bool scannedAny = false;
  for (const std::string& folder : defaultCarsDirs) {
    std::error_code error;
    // The error_code overload yields false for a missing folder instead of throwing, so a folder
    // that does not exist is passed over without a warning.
    if (!std::filesystem::is_directory(folder, error)) continue;
    // An installed game has an empty SAVEDATA/CARS until a car is saved there:
    // that is no fault to warn about on every run.
    if (std::filesystem::is_empty(folder, error)) continue;
    // is_empty yields false when it fails, so a folder whose content cannot be checked still
    // reaches the scan, where a failure is warned about.
    auto scanned = scanCars(folder, lang, failed);
    if (!scanned) {
      warn(scanned.error().message);
      if (!firstError) firstError = scanned.error();
      continue;
    }
    scannedAny = true;
    cars.insert(cars.end(), scanned->begin(), scanned->end());
  }
  if (scannedAny) return cars;
  if (firstError) return std::unexpected(*firstError);
  // Reached when each default folder was missing or empty. The hint is added only if the current
  // folder holds car archives, as when the command is started inside the cars folder itself.
  const std::string looked =
      fmt::format("no car folder found; looked for {}", common::join(defaultCarsDirs, ", "));
  if (holdsCars(".")) {
    return common::failf("{}; this folder holds car folders itself: run trakker serials .", looked);
  }
  return common::fail(looked);
}

// The listing is whole only when every car was read.
common::Status unreadCars(std::size_t failed) {
  if (failed == 0) return {};
  return common::failf("{} {} could not be read", failed, failed == 1 ? "car" : "cars");
}

// Folder names of a group, sorted by byte order.
std::string groupFolders(const std::vector<const carviv::Info*>& group) {
  std::vector<std::string> folders;
  for (const carviv::Info* car : group) folders.push_back(car->Folder);
  std::sort(folders.begin(), folders.end());
  return common::join(folders, ", ");
}

// Groups the cars by three keys and warns about groups of two or more. The groups hold pointers
// into cars, which must not change while this runs. The ordered maps give the warnings in key
// order, whatever order the cars were sorted in.
void warnSerials(const std::vector<carviv::Info>& cars, bool check) {
  if (!check) return;
  std::map<std::uint16_t, std::vector<const carviv::Info*>> bySerial;
  std::map<std::string, std::vector<const carviv::Info*>> byCarID;
  std::map<std::string, std::vector<const carviv::Info*>> byName;
  for (const carviv::Info& car : cars) {
    bySerial[car.Serial].push_back(&car);
    byCarID[carviv::duplicateCarIDKey(car)].push_back(&car);
    byName[carviv::duplicateNameKey(car)].push_back(&car);
  }
  for (const auto& [serial, group] : bySerial) {
    if (group.size() > 1) warn(fmt::format("serial {} is used by {}", serial, groupFolders(group)));
  }
  // Serial 0 is reported even when a single car has it. Two cars with serial 0 get one
  // shared-serial warning above and one warning each here.
  for (const carviv::Info& car : cars) {
    if (car.Serial == 0) warn(fmt::format("{} has serial 0", car.Folder));
  }
  for (const auto& [key, group] : byCarID) {
    // The key only forms the group; the message quotes the ID as the first car of the group spells
    // it.
    if (group.size() > 1) {
      warn(fmt::format("{} share the car ID {}", groupFolders(group),
                       common::quote(group.front()->CarID)));
    }
  }
  for (const auto& [key, group] : byName) {
    if (group.size() > 1) {
      // The class is the part of the key after its first NUL: for a key of "ab", NUL, "c", find
      // gives 2 and substr(3) gives "c".
      const std::string className = key.substr(key.find('\0') + 1);
      warn(fmt::format("{} share the name {} (class {})", groupFolders(group),
                       common::quote(group.front()->Name), className));
    }
  }
}

bool hasDuplicate(const carviv::Info& car, std::string_view kind) {
  return std::find(car.Duplicates.begin(), car.Duplicates.end(), kind) != car.Duplicates.end();
}

// The second field carries the kind when the car is marked with it and is empty otherwise. The
// kind must be spelled exactly as in Duplicates.
tableCell markedCell(std::string text, const carviv::Info& car, std::string_view kind) {
  return {std::move(text), hasDuplicate(car, kind) ? std::string(kind) : std::string()};
}

common::Status printCarTable(const std::vector<carviv::Info>& cars, bool check, bool color) {
  std::vector<std::string> headers = {"FOLDER", "CAR_ID",     "SERIAL", "CLASS", "POLICE",
                                      "BONUS",  "UPGRADABLE", "PRICE",  "MAKER", "NAME"};
  // The column appears only beside a car of the previous game, so that a
  // listing of ZELK cars looks as it always has.
  const bool previousGame = std::any_of(cars.begin(), cars.end(),
                                        [](const carviv::Info& car) { return car.PreviousGame; });
  if (previousGame) headers.push_back("GAME");
  if (check) headers.push_back("DUPLICATES");
  std::vector<std::vector<tableCell>> rows;
  for (const carviv::Info& car : cars) {
    // The cells follow the order of headers, and the optional ones are appended in the same order
    // as their headings; a column changed in one list must change in the other.
    std::vector<tableCell> row = {
        {cleanCell(car.Folder), ""},
        markedCell(cleanCell(car.CarID), car, "car_id"),
        markedCell(std::to_string(car.Serial), car, "serial"),
        {car.Class, ""},
        {car.Police, ""},
        {yesNo(car.Bonus), ""},
        {yesNo(car.Upgradable), ""},
        {std::to_string(car.Price), ""},
        {cleanCell(car.Manufacturer), ""},
        markedCell(cleanCell(car.Name), car, "name"),
    };
    if (previousGame) row.push_back({car.PreviousGame ? "previous" : "ZELK", ""});
    if (check) row.push_back({common::join(car.Duplicates, ","), ""});
    rows.push_back(std::move(row));
  }
  // Counted from 0, columns 2 and 7 are SERIAL and PRICE, the numeric ones. Optional columns go at
  // the end, so these indices hold with or without them.
  return printTable(headers, rows, {2, 7}, color);
}

}  // namespace

common::Status serialsCommand(const Words& args) {
  FlagSet flags("serials");
  const bool& json = flags.boolean("json", false, "write the list as JSON");
  const std::string& lang =
      flags.text("lang", "", "fedata language extension to read (default: first available)");
  const std::string& sort =
      flags.text("sort", "serial", "sort column: " + common::join(carviv::SortColumns(), ", "));
  const bool& checkOn = flags.boolean(
      "check", true, "check for duplicate serial numbers and name plus class pairs (default true)");
  const bool& checkOff = flags.boolean("check-off", false, "disable duplicate checking");
  const std::string& colorMode =
      flags.text("color", "auto", "colorize duplicate cells: auto, always or never");
  const auto positional = parseWords(flags, args, 0, 1, commandUsage("serials"));
  if (!positional) return std::unexpected(positional.error());
  if (meansAllLanguages(lang)) {
    return common::fail(
        "-lang all is only supported by fedata show and fedata set; serials reads one "
        "localization per car");
  }
  // Resolved before the scan, so a wrong mode is refused before a car is read.
  const auto color = resolveColor(colorMode);
  if (!color) return std::unexpected(color.error());

  std::size_t failed = 0;
  auto cars = positional->empty() ? scanDefaultCars(lang, failed)
                                  : scanCars((*positional)[0], lang, failed);
  if (!cars) return std::unexpected(cars.error());
  if (auto sorted = carviv::SortBy(*cars, sort); !sorted) return sorted;
  // Either flag can turn checking off, and -check-off wins when both are given.
  const bool check = checkOn && !checkOff;
  if (check) carviv::MarkDuplicates(*cars);
  warnSerials(*cars, check);

  if (json) {
    common::JsonWriter writer;
    carviv::WriteJSON(writer, *cars);
    if (auto written = writeJSON(writer.finish()); !written) return written;
  } else if (auto printed = printCarTable(*cars, check, *color); !printed) {
    return printed;
  }
  return unreadCars(failed);
}

}  // namespace trakker
