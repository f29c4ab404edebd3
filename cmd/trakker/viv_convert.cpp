// viv convert: a car of the previous game of the series as a ZELK car.
#include <fmt/format.h>

#include <optional>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/convert_file.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/change_lock.hpp"
#include "common/conversion_report.hpp"
#include "common/file_system.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "fedata/previous_convert.hpp"
#include "fedata/previous_record.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce3_convert.hpp"
#include "resources/performance/carp.hpp"
#include "resources/performance/carp_convert.hpp"
#include "validation/car.hpp"
#include "viv/viv.hpp"

namespace trakker {

namespace {

// The entry converted when its bytes are a file of the previous game; nothing
// when it is copied as it is.
std::optional<common::Result<common::ConvertedFile>> convertedEntry(const viv::Entry& entry) {
  // Models and fedata records are recognised by their bytes, whatever the entry is called. Only
  // carp.txt is chosen by name, in any letter case.
  const common::ByteSpan data = entry.Data.span();
  if (resources::isFCE3(data)) return resources::convertPreviousModel(data);
  if (fedata::isPreviousRecord(data)) return fedata::convertPreviousRecord(data);
  if (common::asciiLower(entry.Name) != "carp.txt") return std::nullopt;
  auto carp = resources::carp::Parse(data);
  // A carp.txt that cannot be parsed counts as not convertible and is copied as it is, so it does
  // not end the conversion here.
  if (!carp || carp->game != resources::carp::Game::previous) return std::nullopt;
  return resources::carp::convertPrevious(std::move(*carp));
}

}  // namespace

// Converts the entries in memory and writes the new archive only after car validation has passed,
// so an error on the way leaves the output untouched.
common::Status vivConvert(const Words& args) {
  FlagSet flags("viv convert");
  const std::string& outputFlag =
      flags.text("o", "", "write the ZELK car here (default: NAME.zelk.viv beside the input)");
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("viv", "convert"));
  if (!positional) return std::unexpected(positional.error());
  const std::string& input = (*positional)[0];
  const std::string output = outputFlag.empty() ? convertedFileName(input) : outputFlag;
  // Compared as files and before the lock is taken, so that an -o naming the input is refused and
  // the original car is kept.
  if (common::filesystem::sameFile(output, input)) {
    return common::failf("output {} would overwrite the input {}", output, input);
  }
  const auto lock = common::ChangeLock::take(output);
  if (!lock) return std::unexpected(lock.error());
  auto archive = openArchive(input, output);
  if (!archive) return std::unexpected(archive.error());

  std::string report;
  std::size_t converted = 0;
  for (viv::Entry& entry : archive->Entries) {
    // Three outcomes: no value means the entry is copied as it is, an error ends the whole
    // command, and a result replaces the data of the entry, which keeps its name and place.
    auto conversion = convertedEntry(entry);
    if (!conversion) continue;
    if (!*conversion) {
      return std::unexpected(common::wrapEntry(input, entry.Name, conversion->error()));
    }
    ++converted;
    report += conversionReportText((*conversion)->report, entry.Name);
    entry.Data = common::SharedBytes::own(std::move((*conversion)->bytes));
  }
  // An archive without a convertible entry is refused; writing it would only make a copy.
  if (converted == 0) {
    return common::failf(
        "{}: no entry is a file of the previous game (model, fedata record or "
        "carp.txt); nothing to convert",
        input);
  }

  const auto verdict = validation::Check("car", *archive, 0);
  if (!verdict) return std::unexpected(verdict.error());
  for (const validation::Issue& issue : verdict->Issues) {
    const std::string line = fmt::format("{}: {}: {}", issue.Severity, issue.Entry, issue.Message);
    // When validation fails, the report is never printed, so the issues go to standard error at
    // once. Otherwise they are shown as part of the report.
    if (!verdict->Valid) writeStderrLine("", line);
    report += common::escapeControls(line) + "\n";
  }
  if (!verdict->Valid) {
    return common::failf("{}: the converted car does not pass car validation; nothing written",
                         input);
  }
  if (auto written = writeArchive(*archive, output, *lock); !written) return written;
  // The total counts copied entries too: two conversions in an archive of nine read as 2 of 9.
  report += fmt::format("wrote {}: {} of {} {} converted, car validation passed\n", output,
                        converted, archive->Entries.size(), entryWord(archive->Entries.size()));
  // Printed last, so the report appears only once the archive has been written.
  return writeStdout(report);
}

}  // namespace trakker
