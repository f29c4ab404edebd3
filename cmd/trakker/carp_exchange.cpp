/*
 * Moves performance fields between a car's data and JSON. Export loads the target, builds the
 * whole document in memory and sends it to stdout or to a file. Import parses the JSON before it
 * locks the destination, then loads the target, checks the entry name, applies the fields and
 * saves. An error in a step before the save returns early, so the destination is not written.
 */
#include <fmt/format.h>

#include "cmd/trakker/carp_commands.hpp"
#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/performance/carp_exchange.hpp"

namespace trakker {

common::Status carpExport(const Words& args) {
  FlagSet flags("carp export");
  const std::string& output = flags.text("o", "", "write the JSON to this file instead of stdout");
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("carp", "export"));
  if (!positional) return std::unexpected(positional.error());
  const auto target = loadCarp((*positional)[0], output);
  if (!target) return std::unexpected(target.error());
  common::JsonWriter writer;
  resources::carp::writeExchange(writer, target->file, target->archive ? target->entry : "");
  const std::string document = writer.finish();
  // Without -o the document is all that goes to stdout, which keeps it parseable; the summary line
  // below is printed only when the JSON went to a file.
  if (output.empty()) return writeJSON(document);
  if (auto written = common::writeFileAtomic(output, document); !written) return written;
  return writeStdout(
      fmt::format("exported {} carp field(s) to {}\n", target->file.Fields.size(), output));
}

common::Status carpImport(const Words& args) {
  FlagSet flags("carp import");
  const std::string& output =
      flags.text("o", "", "write the result to this file instead of overwriting the input");
  const auto positional = parseWords(flags, args, 1, 2, commandUsage("carp", "import"));
  if (!positional) return std::unexpected(positional.error());
  const auto json = readImportJSON(*positional);
  if (!json) return std::unexpected(json.error());
  const auto exchange = resources::carp::readExchange(*json);
  if (!exchange) return std::unexpected(exchange.error());

  const std::string& input = (*positional)[0];
  const std::string& destination = output.empty() ? input : output;
  const auto lock = common::ChangeLock::take(destination);
  if (!lock) return std::unexpected(lock.error());
  auto target = loadCarp(input, destination);
  if (!target) return std::unexpected(target.error());
  // The names are compared only when both sides have one, so JSON without an entry name can go
  // into an archive, and JSON with one into a loose file. Case is ignored: "CARP.TXT" matches
  // "carp.txt".
  if (!exchange->Entry.empty() && target->archive &&
      !common::equalFold(exchange->Entry, target->entry)) {
    return common::failf("JSON entry {} does not match the archive's entry {}",
                         common::quote(exchange->Entry), common::quote(target->entry));
  }
  const auto count = resources::carp::applyExchange(target->file, *exchange);
  if (!count) return std::unexpected(count.error());
  if (auto saved = target->save(destination, *lock); !saved) return saved;
  return writeStdout(fmt::format("imported {} carp field(s) into {}\n", *count, destination));
}

}  // namespace trakker
