/*
 * Prepares a car's language records for the page. languageRecords collects them, fieldShape finds
 * out by trial how a field can be edited, and writeFedataJSON puts both into one object. The first
 * record stands for the others: it sets the field names and their shapes.
 */
#include "studio/fedata_view.hpp"

#include <algorithm>

#include "carviv/carviv.hpp"

namespace studio {

common::Result<std::vector<LanguageRecord>> languageRecords(const std::string& path,
                                                            const viv::File& archive) {
  const bool known = !carviv::FindFedataLanguages(archive).empty();
  auto found = carviv::FedataRecords(path, archive, "", known ? "all" : "");
  if (!found) return std::unexpected(found.error());
  std::vector<LanguageRecord> records;
  for (carviv::FedataRecord& record : *found) {
    records.push_back({fedataLanguage(record.entry), record.entry, std::move(record.file)});
  }
  return records;
}

FieldShape fieldShape(const fedata::File& record, std::string_view name) {
  // The trials below overwrite the field, so they run on a copy.
  fedata::File scratch = record;
  constexpr std::string_view kProbe = "x";
  // Free text must come back exactly as it went in. A field that refuses "x", or takes it but
  // shows something else, goes on to the code trials.
  if (scratch.Set(name, kProbe) && scratch.Get(name).value_or("") == kProbe) return {"text", {}};
  // The words shown for the codes 0 to 255, leaving out numbers and the
  // unknown-code form.
  std::vector<std::string> words;
  for (int code = 0; code < 256; ++code) {
    if (!scratch.Set(name, std::to_string(code))) continue;
    const std::string shown = scratch.Get(name).value_or("");
    // Of the shown values "yes", "12" and "-1", only "yes" counts as a word.
    const bool word = !shown.empty() && (shown.front() < '0' || shown.front() > '9') &&
                      shown.front() != '-' && !shown.starts_with("unknown");
    if (word && std::ranges::find(words, shown) == words.end()) words.push_back(shown);
  }
  if (words.empty()) return {"number", {}};
  // Sorted in a copy so that "yes" and "no" match whichever has the lower code; a choice keeps its
  // words in code order.
  std::vector<std::string> sorted = words;
  std::ranges::sort(sorted);
  if (sorted == std::vector<std::string>{"no", "yes"}) return {"flag", {}};
  return {"choice", std::move(words)};
}

common::Status writeFedataJSON(common::JsonWriter& writer,
                               const std::vector<LanguageRecord>& records) {
  writer.beginObject();
  writer.key("languages");
  writer.beginArray();
  for (const LanguageRecord& record : records) {
    writer.beginObject();
    writer.member("lang", record.lang);
    writer.member("entry", record.entry);
    writer.endObject();
  }
  writer.endArray();
  writer.key("fields");
  writer.beginArray();
  // A record of the previous game holds fewer fields; the page shows those.
  const std::vector<std::string> names =
      records.empty() ? fedata::AllFields() : records.front().file.Fields();
  // Without records every known field is still listed, as text with an empty "values" object.
  for (const std::string& name : names) {
    const FieldShape shape =
        records.empty() ? FieldShape{"text", {}} : fieldShape(records.front().file, name);
    writer.beginObject();
    writer.member("name", name);
    writer.member("kind", shape.kind);
    if (shape.kind == "choice") {
      writer.key("choices");
      writer.beginArray();
      for (const std::string& choice : shape.choices) writer.string(choice);
      writer.endArray();
    }
    writer.key("values");
    writer.beginObject();
    for (const LanguageRecord& record : records) {
      auto value = record.file.Get(name);
      // Returns with objects still open in the writer, so the caller must discard its output, as
      // saveFedata does.
      if (!value) return std::unexpected(value.error());
      writer.member(record.lang, *value);
    }
    writer.endObject();
    writer.endObject();
  }
  writer.endArray();
  // The emptiness test comes first because front() on an empty vector is undefined.
  writer.member("previous_game", !records.empty() && records.front().file.Previous());
  writer.endObject();
  return {};
}

}  // namespace studio
