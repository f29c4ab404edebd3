/*
 * Turns an uploaded archive into a new car folder of the installation. The archive is parsed and
 * validated first; then, under one lock for the whole process, the installation is scanned, the
 * serial and car ID are compared with those of the other cars, and the records are changed in
 * memory. A clash ends with an offer that can come back as the chosen identity. The disk is
 * written only by the batch near the end, and a second scan then makes the car known.
 */
#include "studio/car_adding.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "common/atomic_write.hpp"
#include "common/json_writer.hpp"
#include "common/path_text.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"
#include "resources/performance/carp.hpp"
#include "studio/fedata_view.hpp"

namespace studio {

namespace {

// Two cars added at once get two folders.
std::mutex adding;

// The serials are ordered, so that freeSerial finds the highest at the end of the set. With the
// car IDs lower-cased, ABC1 and abc1 count as the same.
struct Taken {
  std::set<unsigned> serials;
  std::set<std::string> carIds;  // lower-cased
};

Taken takenBy(const std::vector<carviv::Info>& cars) {
  Taken taken;
  for (const carviv::Info& car : cars) {
    taken.serials.insert(car.Serial);
    taken.carIds.insert(common::toLower(car.CarID));
  }
  return taken;
}

// Goes one above the highest serial, so 3 and 7 give 8. With 65535 in use that would be 65536,
// past the bound, and the lowest gap from 1 up is taken instead.
unsigned freeSerial(const Taken& taken) {
  const unsigned after = taken.serials.empty() ? 1 : *taken.serials.rbegin() + 1;
  if (after <= 0xFFFF) return after;
  unsigned serial = 1;
  while (taken.serials.contains(serial)) ++serial;
  return serial;
}

// The car's own ID with its last characters replaced, so that the new one
// still reads like it.
std::string freeCarId(const Taken& taken, const std::string& own) {
  static constexpr std::string_view kSigns = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string stem = own.substr(0, std::min<std::size_t>(own.size(), 3));
  // The cast matters because toupper is undefined for a negative char, which a byte above 127 can
  // be.
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A short ID is filled up: "a" becomes "AXX", and the first try is then "AXX0".
  stem.resize(3, 'X');
  for (const char sign : kSigns) {
    if (const std::string id = stem + sign; !taken.carIds.contains(common::toLower(id))) return id;
  }
  // Once all 36 endings of the stem are in use, only its first two characters are kept and the
  // last two vary, 1296 combinations in all.
  for (const char first : kSigns) {
    for (const char second : kSigns) {
      const std::string id = stem.substr(0, 2) + first + second;
      if (!taken.carIds.contains(common::toLower(id))) return id;
    }
  }
  return "NEW0";
}

// The first carNN name that no folder of the list has.
std::string freeFolder(const std::string& list) {
  // Counts from car00 and takes the first gap. The two digits are a minimum width, so car99 is
  // followed by car100.
  for (unsigned number = 0;; ++number) {
    const std::string name = fmt::format("car{:02}", number);
    std::error_code error;
    if (!std::filesystem::exists(common::toPath(common::joinPath(list, name)), error)) return name;
  }
}

std::string refusalJSON(const validation::Report& report) {
  common::JsonWriter writer;
  writer.beginObject();
  // The message gathers the errors alone, while the issues array below has the warnings too.
  std::vector<std::string> errors;
  for (const validation::Issue& issue : report.Issues) {
    if (issue.Severity == "error") {
      errors.push_back(issue.Entry.empty() ? issue.Message : issue.Entry + ": " + issue.Message);
    }
  }
  writer.member("error", "the car profile refuses this archive: " + common::join(errors, "; "));
  writer.key("issues");
  validation::writeIssuesJSON(writer, report.Issues);
  writer.endObject();
  return writer.finish();
}

}  // namespace

Reply<std::string> addCar(Installation& installation, common::ByteSpan bytes,
                          const CarIdentity& identity) {
  if (bytes.size() > kMaxUploadBody) {
    return httpError(413, "the archive is larger than 64 MiB");
  }
  auto archive = viv::Read(bytes);
  if (!archive) return httpError(422, archive.error().message);
  const auto report = validation::Check("car", *archive, 0);
  if (!report) return httpError(500, report.error().message);
  if (!report->Valid) return httpErrorBody(422, refusalJSON(*report));
  auto records = languageRecords("car.viv", *archive);
  if (!records) return httpError(422, records.error().message);

  // Held to the end, so that no other car added meanwhile takes the serial, car ID or folder found
  // free here. The checks above need nothing shared and run before it, so a slow one holds up
  // nobody.
  const std::lock_guard hold(adding);
  if (auto scanned = installation.rescan(); !scanned) {
    return httpError(500, scanned.error().message);
  }
  const Taken taken = takenBy(installation.records());
  const fedata::File& first = records->front().file;
  // Copied out as text before the loop below changes the record they come from. Without a choice,
  // the first record's values go into every language.
  const std::string serial = identity.serial.value_or(std::to_string(first.Serial()));
  const std::string carId = identity.carId.value_or(first.CarID());

  // The chosen serial and car ID, set as fedata set -lang all sets them.
  for (LanguageRecord& record : *records) {
    for (const auto& [field, value] : {std::pair{"serial", serial}, std::pair{"car_id", carId}}) {
      if (auto set = record.file.Set(field, value); !set) {
        return httpError(400, set.error().message);
      }
    }
  }
  // Read back from the record, so that the clash test and the answer use the values as Set stored
  // them, not the text that came in.
  const fedata::File& chosen = records->front().file;
  const bool serialTaken = taken.serials.contains(chosen.Serial());
  const bool carIdTaken = taken.carIds.contains(common::toLower(chosen.CarID()));
  if (serialTaken || carIdTaken) {
    common::JsonWriter writer;
    writer.beginObject();
    std::vector<std::string> clashes;
    if (serialTaken) clashes.push_back(fmt::format("serial {}", chosen.Serial()));
    if (carIdTaken) clashes.push_back(fmt::format("car ID {}", chosen.CarID()));
    writer.member("error", "another car of the installation has " + common::join(clashes, " and "));
    writer.key("offer");
    writer.beginObject();
    // Only what clashes is replaced: with the serial taken and the car ID free, the offer has a
    // new serial and the same car ID.
    writer.member("serial", serialTaken ? freeSerial(taken) : chosen.Serial());
    writer.member("car_id", carIdTaken ? freeCarId(taken, chosen.CarID()) : chosen.CarID());
    writer.endObject();
    writer.endObject();
    return httpErrorBody(409, writer.finish());
  }
  for (const LanguageRecord& record : *records) {
    if (auto stored = carviv::StoreFedata(*archive, "car.viv", {record.entry, record.file});
        !stored) {
      return httpError(500, stored.error().message);
    }
  }
  // Its performance data repeats the serial, which the car profile compares.
  if (const auto index = archive->Find("carp.txt")) {
    // An archive whose carp.txt does not parse or has no serial_number is still added, with that
    // entry left as it was.
    auto carp = resources::carp::Parse(archive->Entries[*index].Data.span());
    if (carp && carp->Get("serial_number") &&
        carp->Set("serial_number", std::to_string(chosen.Serial()))) {
      const std::string text = carp->Bytes();
      archive->Entries[*index].Data =
          common::SharedBytes::own(common::ByteVector(text.begin(), text.end()));
    }
  }
  // Laid out only now, since the records and carp.txt changed above have to be in it.
  const auto layout = archive->Canonical();
  if (!layout) return httpError(500, layout.error().message);

  const std::string_view list = carviv::InstallationCarFolders.front();
  const std::string folder = freeFolder(common::joinPath(installation.root(), list));
  const std::string target = common::joinPath(
      common::joinPath(common::joinPath(installation.root(), list), folder), "car.viv");
  // Below the root, so that the folders on the way are made and nothing is
  // written outside the installation.
  common::WriteBatch batch(installation.root());
  if (auto added = batch.add(target, layout->spans()); !added) {
    return httpError(500, added.error().message);
  }
  if (auto committed = batch.commit(); !committed) return httpError(500, committed.error().message);
  // The car is looked up by its path below, which needs a scan made after the write.
  if (auto scanned = installation.rescan(); !scanned) {
    return httpError(500, scanned.error().message);
  }
  const auto added = installation.findArchive(target);
  common::JsonWriter writer;
  writer.beginObject();
  writer.member("folder", folder);
  writer.member("key", added ? added->key : std::string());
  writer.member("serial", chosen.Serial());
  writer.member("car_id", chosen.CarID());
  writer.endObject();
  return writer.finish();
}

}  // namespace studio
