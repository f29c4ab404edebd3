/*
 * Prints, edits and lists a car's performance fields, held either in a loose text file or inside
 * an archive. Show and set both go through loadCarp, which parses the data into a carpTarget; show
 * only reads that target, while set changes it in memory and then calls its save. Set locks the
 * destination before it loads, so one lock covers reading, editing and writing. The field listing
 * needs no input and works from a field set alone.
 */
#include "cmd/trakker/carp_commands.hpp"

#include <fmt/format.h>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/console.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/output.hpp"
#include "common/json_writer.hpp"
#include "resources/performance/carp_exchange.hpp"

namespace trakker {

namespace carp = resources::carp;

namespace {

std::string heading(const carpTarget& target) {
  const carp::FieldSet& set = target.file.set();
  std::string out;
  // The entry's name reaches a terminal only as harmless text, as in viv ls.
  if (target.archive) {
    // Redirected output gets the stored name unchanged, so it can still be matched against the
    // archive.
    out += fmt::format("entry: {}\n", isTerminal(stdout) ? cleanCell(target.entry) : target.entry);
  }
  return out + fmt::format("game: {} ({} fields)\n", set.Name, set.Fields.size());
}

common::Status printCarp(const carpTarget& target) {
  std::string out = heading(target);
  for (const carp::FieldInfo& info : target.file.set().Fields) {
    const auto value = target.file.Get(info.Name);
    // A field for which the file yields no value is skipped, so fewer lines may follow than the
    // count in the heading.
    if (!value) continue;
    const std::string unit = info.Unit.empty() ? "" : fmt::format(" [{}]", info.Unit);
    // The label is formatted first so that the padding covers name and index together: "abc (7):"
    // has 8 characters and gets 34 spaces.
    out += fmt::format("{:<42} {}{}\n", fmt::format("{} ({}):", info.Name, info.Index),
                       cleanCell(*value), unit);
  }
  return writeStdout(out);
}

void writeCarpJSON(common::JsonWriter& writer, const carpTarget& target) {
  writer.beginObject();
  // The comma operator keeps both calls under the one condition; a key without its value would
  // break the object.
  if (target.archive) writer.key("entry"), writer.string(target.entry);
  carp::writeFieldTable(writer, target.file);
  writer.endObject();
}

}  // namespace

common::Status carpShow(const Words& args) {
  FlagSet flags("carp show");
  // This is a reference that parsing fills in, so it must not be read before parseWords has run.
  const bool& json = flags.boolean("json", false, "write the fields as JSON");
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("carp", "show"));
  if (!positional) return std::unexpected(positional.error());
  const auto target = loadCarp((*positional)[0], "");
  if (!target) return std::unexpected(target.error());
  if (!json) return printCarp(*target);
  common::JsonWriter writer;
  writeCarpJSON(writer, *target);
  return writeJSON(writer.finish());
}

common::Status carpSet(const Words& args) {
  FlagSet flags("carp set");
  const std::string& output =
      flags.text("o", "", "write the result to this file instead of overwriting the input");
  const auto positional = parseFlags(flags, args);
  if (!positional) return std::unexpected(positional.error());
  // INPUT plus whole pairs makes an odd count of at least three: 3 and 5 words pass, 4 leaves a
  // field without a value.
  if (positional->size() < 3 || positional->size() % 2 == 0) {
    return common::fail(commandUsage("carp", "set"));
  }
  const std::string& input = (*positional)[0];
  const std::string& destination = output.empty() ? input : output;
  const auto lock = common::ChangeLock::take(destination);
  if (!lock) return std::unexpected(lock.error());
  auto target = loadCarp(input, destination);
  if (!target) return std::unexpected(target.error());
  for (std::size_t i = 1; i + 1 < positional->size(); i += 2) {
    // A rejected field or value returns before save, so the pairs already applied are dropped with
    // the target and nothing is written.
    if (auto set = target->file.Set((*positional)[i], (*positional)[i + 1]); !set) return set;
  }
  if (auto saved = target->save(destination, *lock); !saved) return saved;
  // Counts pairs, not distinct fields: 5 words give (5 - 1) / 2 = 2, even if both pairs name the
  // same field.
  return writeStdout(
      fmt::format("updated {} field(s) in {}\n", (positional->size() - 1) / 2, destination));
}

common::Status carpFields(const Words& args) {
  if (!args.empty()) return common::fail(commandUsage("carp", "fields"));
  std::string out =
      fmt::format("{:<40} {:>5} {:<8} {:>6} {}\n", "NAME", "INDEX", "KIND", "LENGTH", "UNIT");
  for (const carp::FieldInfo& info : carp::fieldSet(carp::Game::zelk).Fields) {
    out += fmt::format("{:<40} {:>5} {:<8} {:>6} {}\n", info.Name, info.Index,
                       carp::kindName(info.ValueKind), info.Length, info.Unit);
  }
  return writeStdout(out);
}

}  // namespace trakker
