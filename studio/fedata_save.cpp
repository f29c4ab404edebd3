/*
 * Turns the body of a save request into a list of changes and applies them to one car's archive.
 * fedataSaveOf parses and checks the JSON. saveFedata then makes the changes inside the callback
 * it hands to changeArchive, first on records in memory and afterwards in the archive. The answer
 * is built from the file as read back, not from the values that were sent.
 */
#include "studio/fedata_save.hpp"

#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "carviv/carviv.hpp"
#include "common/json_writer.hpp"
#include "common/strings.hpp"
#include "studio/archive_change.hpp"
#include "studio/fedata_view.hpp"

namespace studio {

namespace {

Reply<FedataChange> changeOf(const nlohmann::json& object) {
  if (!object.is_object()) return httpError(400, "a change is not a JSON object");
  FedataChange change;
  for (auto [member, target] : {std::pair{"lang", &change.lang}, std::pair{"field", &change.field},
                                std::pair{"value", &change.value}}) {
    // A member of another type is refused rather than converted: {"value": 5} gives a 400 that
    // names "value".
    const auto found = object.find(member);
    if (found == object.end() || !found->is_string()) {
      return httpError(400, fmt::format("the change needs \"{}\" as a string", member));
    }
    *target = found->get<std::string>();
  }
  return change;
}

// What the history tells of the save: the fields and their languages.
std::string captionOf(const std::vector<FedataChange>& changes) {
  std::vector<std::string> fields;
  std::set<std::string> languages;
  for (const FedataChange& change : changes) {
    // Fields keep the order of their first mention, while the set sorts the languages: "price" in
    // "fre", then "name" in "eng", gives "fedata price, name (eng, fre)".
    if (std::ranges::find(fields, change.field) == fields.end()) fields.push_back(change.field);
    languages.insert(change.lang);
  }
  return fmt::format("fedata {} ({})", common::join(fields, ", "), common::join(languages, ", "));
}

// The records of the save's languages as the file holds them now.
Reply<std::vector<LanguageRecord>> readBack(const Car& car) {
  const auto archive = readArchive(car.path);
  if (!archive) return std::unexpected(archive.error());
  auto records = languageRecords(car.path, **archive);
  if (!records) return httpError(422, records.error().message);
  return std::move(*records);
}

}  // namespace

Reply<FedataSave> fedataSaveOf(const std::string& body) {
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
  // tests.
  const auto document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    return httpError(400, "the change is not a JSON object");
  }
  FedataSave save;
  const auto list = document.find("changes");
  if (list == document.end()) {
    auto change = changeOf(document);
    if (!change) return std::unexpected(change.error());
    save.changes.push_back(std::move(*change));
    // Kept with the save because it decides the shape of the answer; a "changes" list of one item
    // still counts as a form.
    save.single = true;
    return save;
  }
  // An empty list is refused, so a save returned from here holds at least one change.
  if (!list->is_array() || list->empty()) {
    return httpError(400, "\"changes\" must be an array of changes");
  }
  for (const auto& item : *list) {
    auto change = changeOf(item);
    if (!change) return std::unexpected(change.error());
    save.changes.push_back(std::move(*change));
  }
  return save;
}

Reply<std::string> saveFedata(Car& car, const FedataSave& save, std::string* refusedField) {
  std::vector<std::string> entries;
  const auto changed = changeArchive(
      car,
      [&](viv::File& archive) -> Reply<void> {
        // The records chosen and changed as fedata set chooses and changes
        // them, each stored once after all of its changes.
        std::vector<carviv::FedataRecord> records;
        for (const FedataChange& change : save.changes) {
          // The archive is still untouched in this loop, so each change gets records without the
          // changes made before it.
          auto chosen = carviv::FedataRecords(car.path, archive, "", change.lang);
          if (!chosen) return httpError(400, chosen.error().message);
          for (carviv::FedataRecord& target : *chosen) {
            // A record met before already carries earlier changes, so it is the one to go on with
            // and the fresh copy is ignored. Two changes to different fields of one entry thus end
            // in one record that holds both.
            auto known = std::ranges::find(records, target.entry, &carviv::FedataRecord::entry);
            if (known == records.end()) known = records.insert(records.end(), std::move(target));
            if (auto set = known->file.Set(change.field, change.value); !set) {
              *refusedField = change.field;
              return httpError(400, set.error().message);
            }
          }
          // Set has already run by now, but on the copy in memory alone. Returning here reaches no
          // StoreFedata, since storing waits until all changes have passed.
          if (const auto lost = fedata::unstorableCharacters(change.value); !lost.empty()) {
            *refusedField = change.field;
            return httpError(400,
                             fmt::format("{}: {} cannot be stored in the record's Latin-1 text",
                                         change.field, common::join(lost, ", ")));
          }
        }
        for (const carviv::FedataRecord& record : records) {
          if (auto stored = carviv::StoreFedata(archive, car.path, record); !stored) {
            // The input has passed its checks by this point, so a failure to store is reported as
            // 500 and not as 400.
            return httpError(500, stored.error().message);
          }
          entries.push_back(record.entry);
        }
        return {};
      },
      captionOf(save.changes));
  if (!changed) return std::unexpected(changed.error());

  // The archive has been replaced by now; an error from here on means that the answer could not be
  // built, not that the save was undone.
  const auto records = readBack(car);
  if (!records) return std::unexpected(records.error());
  common::JsonWriter writer;
  writer.beginObject();
  if (save.single) {
    const FedataChange& change = save.changes.front();
    writer.member("field", change.field);
    writer.key("values");
    writer.beginObject();
    for (const LanguageRecord& record : *records) {
      // Records that the change did not touch are left out of "values".
      if (std::ranges::find(entries, record.entry) == entries.end()) continue;
      writer.member(record.lang, record.file.Get(change.field).value_or(""));
    }
    writer.endObject();
  } else {
    // Counts the changes sent, not the records stored: two changes to one record give 2.
    writer.member("saved", save.changes.size());
    writer.key("fedata");
    if (auto written = writeFedataJSON(writer, *records); !written) {
      return httpError(500, written.error().message);
    }
  }
  writer.endObject();
  return writer.finish();
}

}  // namespace studio
