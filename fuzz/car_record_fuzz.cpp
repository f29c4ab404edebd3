// The car scan's reading of one archive: the fedata entry chosen by language,
// its record turned into a catalogue row, the rows marked for duplicates,
// sorted by every column and written as JSON.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "carviv/carviv.hpp"
#include "common/json_writer.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

// The row check in fuzzOne compares Folder with the literal "car07", the directory in this path,
// so the two must change together.
constexpr std::string_view kPath = "DATA/CARS/car07/car.viv";
constexpr std::size_t kFedataPrefix = std::string_view("fedata.").size();

}  // namespace

// One archive can give several rows under the same path, one read without a language and up to one
// more for each language found, so the duplicate marking has related rows to work on.
void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto archive = viv::Read(fuzz::bytes(data, size));
  if (!archive) return;
  const std::string path(kPath);

  std::vector<carviv::Info> cars;
  if (auto car = carviv::ArchiveInfo(path, *archive, "")) {
    fuzz::require(car->Folder == "car07" && car->Viv == path, "a row names its folder and archive");
    cars.push_back(std::move(*car));
  }

  const std::vector<std::string> languages = carviv::FindFedataLanguages(*archive);
  // Calling front() on an empty vector is undefined, so an archive without languages skips this
  // check.
  if (!languages.empty()) {
    const auto first = carviv::FindFedata(*archive, "", "");
    fuzz::require(first && first->name == languages.front(),
                  "the first language found is the one chosen without a language");
  }
  for (const std::string& stored : languages) {
    // The prefix is seven characters long, so "fedata.eng" gives "eng"; substr throws if the base
    // name is shorter than that.
    const std::string lang = carviv::baseName(stored).substr(kFedataPrefix);
    const auto chosen = carviv::FindFedata(*archive, "", lang);
    fuzz::require(chosen && chosen->name == stored, "each language found can be chosen");
    if (auto car = carviv::ArchiveInfo(path, *archive, lang)) cars.push_back(std::move(*car));
  }

  carviv::MarkDuplicates(cars);
  // With no rows collected, sorting and writing still run, which covers the empty list.
  for (const std::string& column : carviv::SortColumns()) {
    fuzz::require(carviv::SortBy(cars, column).has_value(), "every sort column sorts");
  }
  common::JsonWriter writer;
  carviv::WriteJSON(writer, cars);
  // accept reports bad syntax by returning false and does not compare values with the rows.
  fuzz::require(nlohmann::json::accept(writer.finish()), "the rows are written as valid JSON");
}
