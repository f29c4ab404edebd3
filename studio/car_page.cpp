#include "studio/car_page.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "common/path_text.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"
#include "fedata/fedata.hpp"
#include "resources/project/formats.hpp"
#include "studio/verdict_worker.hpp"

namespace studio {

namespace {

using json = nlohmann::ordered_json;

// The format table's name for the entry, else its extension.
std::string entryFormat(std::string_view name) {
  if (validation::isFedata(common::toLower(carviv::baseName(name)))) return "fedata";
  const std::string extension = common::fileExtension(name);
  if (extension.empty()) return "";
  if (const resources::Format* format = resources::resourceFormatNamed(extension)) {
    return std::string(format->Name);
  }
  return extension;
}

json entriesJSON(const viv::File& archive) {
  json entries = json::array();
  for (const viv::Entry& entry : archive.Entries) {
    entries.push_back(
        {{"name", entry.Name}, {"size", entry.Data.size()}, {"format", entryFormat(entry.Name)}});
  }
  return entries;
}

struct Record {
  std::string lang;
  std::string entry;
  fedata::File file;
};

// Every record of a known language, else the one that fedata show reads.
common::Result<std::vector<Record>> recordsOf(const Car& car, const viv::File& archive) {
  const bool known = !carviv::FindFedataLanguages(archive).empty();
  auto found = carviv::FedataRecords(car.path, archive, "", known ? "all" : "");
  if (!found) return std::unexpected(found.error());
  std::vector<Record> records;
  for (carviv::FedataRecord& record : *found) {
    records.push_back({fedataLanguage(record.entry), record.entry, std::move(record.file)});
  }
  return records;
}

common::Result<json> fedataJSON(const std::vector<Record>& records) {
  json languages = json::array();
  for (const Record& record : records) {
    languages.push_back({{"lang", record.lang}, {"entry", record.entry}});
  }
  json fields = json::array();
  // A record of the previous game holds fewer fields; the page shows those.
  const bool previousGame = !records.empty() && records.front().file.Previous();
  const std::vector<std::string> names =
      records.empty() ? fedata::AllFields() : records.front().file.Fields();
  for (const std::string& name : names) {
    json values = json::object();
    for (const Record& record : records) {
      auto value = record.file.Get(name);
      if (!value) return std::unexpected(value.error());
      values[record.lang] = *value;
    }
    fields.push_back({{"name", name}, {"kind", fieldKind(name)}, {"values", std::move(values)}});
  }
  return json{{"languages", std::move(languages)},
              {"fields", std::move(fields)},
              {"previous_game", previousGame}};
}

json verdictJSON(const Verdict& verdict) {
  json issues = json::array();
  for (const validation::Issue& issue : verdict.issues) {
    issues.push_back(
        {{"severity", issue.Severity}, {"entry", issue.Entry}, {"message", issue.Message}});
  }
  return {{"status", verdict.status}, {"issues", std::move(issues)}};
}

}  // namespace

std::string fieldKind(std::string_view name) {
  constexpr std::array flags = {"bonus", "upgradable", "dlc"};
  constexpr std::array choices = {"class", "police", "roof", "engine_location"};
  const auto texts = fedata::TextFields();
  if (name == "car_id" || std::ranges::any_of(texts, [&](const fedata::TextField& field) {
        return field.Name == name;
      })) {
    return "text";
  }
  if (std::ranges::find(flags, name) != flags.end()) return "flag";
  if (std::ranges::find(choices, name) != choices.end()) return "choice";
  return "number";
}

Reply<std::string> carPageJSON(Car& car, const viv::File& archive) {
  const auto stamp = stampOf(car.path);
  if (!stamp) return httpError(422, stamp.error().message);
  const auto records = recordsOf(car, archive);
  if (!records) return httpError(422, records.error().message);
  const auto fedata = fedataJSON(*records);
  if (!fedata) return httpError(422, fedata.error().message);
  const auto verdict = currentVerdict(car, *stamp, archive);
  json page = {{"key", car.key},    {"folder", car.folder},
               {"viv", car.path},   {"entries", entriesJSON(archive)},
               {"fedata", *fedata}, {"validation", verdictJSON(*verdict)}};
  return page.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace studio
