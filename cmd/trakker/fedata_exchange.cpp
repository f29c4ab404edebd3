/*
 * Carries fedata fields out to JSON and back into records. Export loads the chosen targets, turns
 * each into an exported record and writes an object or an array. Import decodes the JSON before it
 * locks or loads anything, assigns the fields to the loaded targets in memory and saves them
 * together at the end. The shape of the JSON steers the import: an array is matched to the
 * archive's records by entry name, while a single object goes to the selected record, or to all of
 * them with -lang all.
 */
#include <fmt/format.h>

#include <map>

#include "carviv/carviv.hpp"
#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/fedata_commands.hpp"
#include "cmd/trakker/fedata_targets.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "fedata/exchange.hpp"

namespace trakker {

namespace {

// Case does not matter, and neither does a directory part: equal base names are enough.
bool sameEntryName(std::string_view left, std::string_view right) {
  return common::equalFold(left, right) ||
         common::equalFold(carviv::baseName(left), carviv::baseName(right));
}

}  // namespace

common::Status fedataExport(const Words& args) {
  FlagSet flags("fedata export");
  const std::string& output = flags.text("o", "", "write the JSON to this file instead of stdout");
  const std::string& entry =
      flags.text("entry", "", "export this VIV entry instead of the first fedata entry");
  const std::string& lang = flags.text("lang", "", kLangHelp);
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("fedata", "export"));
  if (!positional) return std::unexpected(positional.error());
  const auto targets = loadTargets((*positional)[0], entry, lang, output);
  if (!targets) return std::unexpected(targets.error());

  std::vector<fedata::exportedFedata> exported;
  for (const target& record : *targets) {
    // A loose file has no entry name, so its record is exported with an empty one.
    auto fields = fedata::newExportedFedata(record.file, record.archive ? record.entry : "");
    if (!fields) return std::unexpected(fields.error());
    exported.push_back(std::move(*fields));
  }
  common::JsonWriter writer;
  // With -lang all even a single record is wrapped in an array. The other branch is reached only
  // without it, where loadTargets returns exactly one target, so front() is valid.
  if (meansAllLanguages(lang) || exported.size() > 1) {
    writer.beginArray();
    for (const fedata::exportedFedata& record : exported) record.MarshalJSON(writer);
    writer.endArray();
  } else {
    exported.front().MarshalJSON(writer);
  }
  const std::string document = writer.finish();
  if (output.empty()) return writeJSON(document);
  if (auto written = common::writeFileAtomic(output, document); !written) return written;
  return writeStdout(fmt::format("exported {} fedata {} to {}\n", exported.size(),
                                 entryWord(exported.size()), output));
}

namespace {

// Returns the number of fields applied over all targets. A failure can leave some targets already
// changed; they exist only in memory, and the caller returns without saving them.
common::Result<std::size_t> applyImportedFedata(std::vector<target>& targets,
                                                const fedata::DecodedImport& imported, bool all) {
  std::size_t count = 0;
  if (all && imported.isArray) {
    std::map<std::string, target*> byBaseName;
    for (target& record : targets) {
      // try_emplace keeps the first record when two share a base name in different case or
      // directories. The pointers stay valid because the vector is not resized while the map is in
      // use.
      byBaseName.try_emplace(common::toLower(carviv::baseName(record.entry)), &record);
    }
    for (std::size_t i = 0; i < imported.records.size(); ++i) {
      const fedata::exportedFedata& object = imported.records[i];
      // Without a name there is nothing to match by. The number in the message counts from zero,
      // so the second record is reported as 1.
      if (object.Entry.empty()) {
        return common::failf(
            "JSON entry {} needs an \"entry\" name when importing several languages", i);
      }
      const auto it = byBaseName.find(common::toLower(carviv::baseName(object.Entry)));
      if (it == byBaseName.end()) {
        return common::failf("JSON entry {} is not a fedata language entry of the archive",
                             common::quote(object.Entry));
      }
      // Two JSON records that name the same entry are both applied in order: for a field in both,
      // the later value is assigned last, and both add to the count.
      const auto applied = fedata::applyFields(it->second->file, object.Fields);
      if (!applied) return applied;
      count += *applied;
    }
    return count;
  }
  // The caller sets all for every array, so a single object arrives here. Its fields go to each
  // target, and an entry name in it is not checked.
  if (all) {
    for (target& record : targets) {
      const auto applied = fedata::applyFields(record.file, imported.records.front().Fields);
      if (!applied) return applied;
      count += *applied;
    }
    return count;
  }
  const fedata::exportedFedata& object = imported.records.front();
  target& record = targets.front();
  // An object without an entry name fits any selected record. One with a name must match, so it is
  // refused for a loose file, whose entry is empty.
  if (!object.Entry.empty() && !sameEntryName(object.Entry, record.entry)) {
    return common::failf("JSON entry {} does not match the selected entry {}",
                         common::quote(object.Entry), common::quote(record.entry));
  }
  return fedata::applyFields(record.file, object.Fields);
}

}  // namespace

common::Status fedataImport(const Words& args) {
  FlagSet flags("fedata import");
  const std::string& output =
      flags.text("o", "", "write the result to this file instead of overwriting the input");
  const std::string& entry =
      flags.text("entry", "", "edit this VIV entry instead of the first fedata entry");
  const std::string& lang = flags.text("lang", "", kLangHelp);
  const auto positional = parseWords(flags, args, 1, 2, commandUsage("fedata", "import"));
  if (!positional) return std::unexpected(positional.error());
  const auto json = readImportJSON(*positional);
  if (!json) return std::unexpected(json.error());
  const auto imported = fedata::decodeExportedFedata(*json);
  if (!imported) return std::unexpected(imported.error());

  // Kept apart from the flag's own text, because an array without -entry or -lang turns the import
  // into one for all languages, and the loader must then receive "all" instead of the empty flag.
  bool all = meansAllLanguages(lang);
  std::string language = lang;
  if (imported->isArray && !all) {
    if (!entry.empty() || !lang.empty()) {
      return common::fail("a JSON array of entries cannot be combined with -entry or -lang EXT");
    }
    all = true;
    language = "all";
  }
  const std::string& input = (*positional)[0];
  const std::string& destination = output.empty() ? input : output;
  // Held from before the load until after the save, so both see the same state of the destination.
  const auto lock = common::ChangeLock::take(destination);
  if (!lock) return std::unexpected(lock.error());
  auto targets = loadTargets(input, entry, language, destination);
  if (!targets) return std::unexpected(targets.error());
  const auto count = applyImportedFedata(*targets, *imported, all);
  if (!count) return std::unexpected(count.error());
  if (auto saved = saveTargets(*targets, destination, *lock); !saved) return saved;
  // The first number is the sum over all records, so one object applied to three languages counts
  // its fields three times.
  return writeStdout(fmt::format("imported {} field(s) into {} fedata {} in {}\n", *count,
                                 targets->size(), entryWord(targets->size()), destination));
}

}  // namespace trakker
