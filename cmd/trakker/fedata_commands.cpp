/*
 * Creates, shows and edits fedata records from the command line and lists their field names.
 * Showing and editing go through loadTargets, so a loose record and the records of an archive
 * follow the same path, while creating starts from a fresh record. Assignments travel as text
 * through Set; the plain listing reads text through Get, and the JSON output uses the typed
 * accessors. Editing locks the destination, loads, changes the records in memory and saves only
 * when every assignment succeeded.
 */
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/console.hpp"
#include "cmd/trakker/fedata_commands.hpp"
#include "cmd/trakker/fedata_targets.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/output.hpp"
#include "common/atomic_write.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"

namespace trakker {

common::Status fedataCreate(const Words& args) {
  FlagSet flags("fedata create");
  const auto positional = parseFlags(flags, args);
  if (!positional) return std::unexpected(positional.error());
  // One output name plus name/value pairs always makes an odd count, so an even count, zero
  // included, is a usage error. A lone output name passes and writes the fresh record with no
  // field set.
  if (positional->size() % 2 == 0) {
    return common::fail(commandUsage("fedata", "create"));
  }
  fedata::File record = fedata::New();
  // Starts after the output name and takes two words a step. A rejected value returns here, before
  // any file is written.
  for (std::size_t i = 1; i + 1 < positional->size(); i += 2) {
    if (auto set = record.Set((*positional)[i], (*positional)[i + 1]); !set) return set;
  }
  const std::string& output = (*positional)[0];
  if (auto written = common::writeFileAtomic(output, record.Bytes()); !written) return written;
  // Five words are one output and two pairs: (5 - 1) / 2 = 2. A field named twice counts twice,
  // and its later value is the one set last.
  return writeStdout(
      fmt::format("created {} ({} field(s) set)\n", output, (positional->size() - 1) / 2));
}

namespace {

// Writes one record as an object. Keys are written only for fields the record holds, except for
// the basic ones up to police_flag, which are written for every record.
void writeFedataJSON(common::JsonWriter& writer, const target& record) {
  const fedata::File& file = record.file;
  writer.beginObject();
  if (!record.entry.empty()) {
    writer.key("entry");
    writer.string(record.entry);
  }
  // A record of the previous game says so, and holds fewer fields.
  const std::vector<std::string> held = file.Fields();
  const auto holds = [&](std::string_view name) {
    return std::find(held.begin(), held.end(), name) != held.end();
  };
  if (file.Previous()) writer.key("previous_game"), writer.boolean(true);
  writer.key("car_id"), writer.string(file.CarID());
  writer.key("serial"), writer.unsignedNumber(file.Serial());
  writer.key("name"), writer.string(file.CarName());
  writer.key("class"), writer.string(file.ClassName());
  writer.key("class_raw"), writer.unsignedNumber(file.CarClass());
  writer.key("police"), writer.string(file.PoliceName());
  writer.key("police_flag"), writer.unsignedNumber(file.PoliceFlag());
  // The presence of "bonus" decides for this whole block, prices included; the other names are not
  // looked up one by one.
  if (holds("bonus")) {
    writer.key("bonus"), writer.boolean(file.Bonus());
    writer.key("upgradable"), writer.boolean(file.Upgradable());
    writer.key("dlc"), writer.boolean(file.DLC());
    writer.key("roof"), writer.string(file.RoofName());
    writer.key("roof_raw"), writer.unsignedNumber(file.Roof());
    writer.key("engine_location"), writer.string(file.EngineLocationName());
    writer.key("price"), writer.number(file.BasePrice());
    for (int level = 1; level <= 3; ++level) {
      writer.key(fmt::format("upgrade_{}_price", level));
      writer.number(file.UpgradePrice(level));
    }
  }

  // Collected in a map first, so the keys come out sorted by name rather than in category order.
  // Level 0 is the rating without a suffix: category X gives "rating_X", then "rating_X_1" to
  // "rating_X_3".
  std::map<std::string, int> ratings;
  for (const auto& [category, number] : fedata::ratingCategories) {
    if (holds("rating_" + category)) ratings["rating_" + category] = file.Rating(number, 0);
    for (int level = 1; level <= 3; ++level) {
      const std::string name = fmt::format("rating_{}_{}", category, level);
      if (holds(name)) ratings[name] = file.Rating(number, level);
    }
  }
  writer.key("ratings");
  writer.beginObject();
  for (const auto& [name, value] : ratings) writer.key(name), writer.number(value);
  writer.endObject();

  // Sorted by field name in the same way, whatever the order of the field table.
  std::map<std::string, std::string> texts;
  for (const fedata::TextField& field : fedata::TextFields()) {
    if (holds(field.Name)) texts[std::string(field.Name)] = file.Text(field.Index);
  }
  writer.key("text");
  writer.beginObject();
  for (const auto& [name, value] : texts) writer.key(name), writer.string(value);
  writer.endObject();
  writer.endObject();
}

// Builds the whole listing before writing it, so a field that cannot be read fails the record
// without printing part of it.
common::Status printFedata(const target& record) {
  std::string out;
  // The entry's name reaches a terminal only as harmless text, as in viv ls.
  if (record.archive) {
    // When stdout is redirected, the entry name goes out exactly as stored.
    out += fmt::format("entry: {}\n", isTerminal(stdout) ? cleanCell(record.entry) : record.entry);
  }
  for (const std::string& name : record.file.Fields()) {
    const auto value = record.file.Get(name);
    if (!value) return std::unexpected(value.error());
    // The colon belongs to the padded part, so values line up in one column; a name longer than 22
    // characters with its colon is not cut and pushes its value to the right.
    out += fmt::format("{:<22} {}\n", name + ":", cleanCell(*value));
  }
  return writeStdout(out);
}

}  // namespace

common::Status fedataShow(const Words& args) {
  FlagSet flags("fedata show");
  const bool& json = flags.boolean("json", false, "write the fields as JSON");
  const std::string& entry =
      flags.text("entry", "", "read this VIV entry instead of the first fedata entry");
  const std::string& lang = flags.text("lang", "", kLangHelp);
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("fedata", "show"));
  if (!positional) return std::unexpected(positional.error());
  // The last argument is empty because this command writes no file.
  const auto targets = loadTargets((*positional)[0], entry, lang, "");
  if (!targets) return std::unexpected(targets.error());

  if (json) {
    common::JsonWriter writer;
    // A single record is a bare object, even with -lang all; an array appears only when the count
    // differs from one.
    if (targets->size() == 1) {
      writeFedataJSON(writer, targets->front());
    } else {
      writer.beginArray();
      for (const target& record : *targets) writeFedataJSON(writer, record);
      writer.endArray();
    }
    return writeJSON(writer.finish());
  }
  // A blank line goes between records, not after the last. Each record is written on its own, so
  // earlier ones are already printed if a later one fails.
  for (std::size_t i = 0; i < targets->size(); ++i) {
    if (i > 0) {
      if (auto blank = writeStdout("\n"); !blank) return blank;
    }
    if (auto printed = printFedata((*targets)[i]); !printed) return printed;
  }
  return {};
}

common::Status fedataSet(const Words& args) {
  FlagSet flags("fedata set");
  const std::string& output =
      flags.text("o", "", "write the result to this file instead of overwriting the input");
  const std::string& entry =
      flags.text("entry", "", "edit this VIV entry instead of the first fedata entry");
  const std::string& lang = flags.text("lang", "", kLangHelp);
  const auto positional = parseFlags(flags, args);
  if (!positional) return std::unexpected(positional.error());
  // The input and at least one pair are needed: 3, 5, 7 words pass, while 1, 2 or 4 get the usage.
  if (positional->size() < 3 || positional->size() % 2 == 0) {
    return common::fail(commandUsage("fedata", "set"));
  }
  const std::string& input = (*positional)[0];
  const std::string& destination = output.empty() ? input : output;
  // Taken before loading, so the data read is still current when it is replaced, as far as other
  // holders of this lock are concerned. Locking only before the save would let another run's
  // change be lost.
  const auto lock = common::ChangeLock::take(destination);
  if (!lock) return std::unexpected(lock.error());
  auto targets = loadTargets(input, entry, lang, destination);
  if (!targets) return std::unexpected(targets.error());
  // The same pairs go to every chosen record. All of it happens in memory, so an error on the last
  // record still leaves the destination unwritten.
  for (target& record : *targets) {
    for (std::size_t i = 1; i + 1 < positional->size(); i += 2) {
      if (auto set = record.file.Set((*positional)[i], (*positional)[i + 1]); !set) return set;
    }
  }
  if (auto saved = saveTargets(*targets, destination, *lock); !saved) return saved;
  // Stored as before, "?" for each such character, but no longer silently.
  for (std::size_t i = 1; i + 1 < positional->size(); i += 2) {
    // Runs after the save, so a warning is given only for a change that was stored, and once per
    // pair however many records received it.
    const auto lost = fedata::unstorableCharacters((*positional)[i + 1]);
    if (lost.empty()) continue;
    warn(fmt::format("{}: {} cannot be stored in the record's Latin-1 text and became \"?\"",
                     (*positional)[i], common::join(lost, ", ")));
  }
  // Counts pairs, not assignments: two pairs set in three entries are reported as 2 fields in 3
  // entries.
  const std::size_t pairs = (positional->size() - 1) / 2;
  if (targets->size() == 1) {
    return writeStdout(fmt::format("updated {} field(s) in {}\n", pairs, destination));
  }
  return writeStdout(fmt::format("updated {} field(s) in {} entries in {}\n", pairs,
                                 targets->size(), destination));
}

common::Status fedataFields(const Words& args) {
  // Takes no words at all, flags included, since no flag set is parsed here.
  if (!args.empty()) return common::fail(commandUsage("fedata", "fields"));
  std::string out;
  for (const std::string& name : fedata::AllFields()) out += name + "\n";
  return writeStdout(out);
}

}  // namespace trakker
