// viv convert: a car of the previous game of the series as a ZELK car.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/fce_convert.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/change_lock.hpp"
#include "common/conversion_report.hpp"
#include "common/file_system.hpp"
#include "common/path_text.hpp"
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

// The converted bytes of one entry with what its conversion did; none when
// the entry is not a file of the previous game.
struct EntryConversion {
  common::ByteVector bytes;
  common::ConversionReport report;
};

bool isPreviousCarp(common::ByteSpan data) {
  const auto carp = resources::carp::Parse(data);
  return carp && carp->game == resources::carp::Game::previous;
}

common::Result<std::optional<EntryConversion>> convertEntry(const viv::Entry& entry) {
  const common::ByteSpan data = entry.Data.span();
  if (resources::isFCE3(data)) {
    auto model = resources::convertPreviousModel(data);
    if (!model) return std::unexpected(model.error());
    return EntryConversion{std::move(model->model), std::move(model->report)};
  }
  if (fedata::isPreviousRecord(data)) {
    auto record = fedata::convertPreviousRecord(data);
    if (!record) return std::unexpected(record.error());
    return EntryConversion{std::move(record->bytes), std::move(record->report)};
  }
  if (common::asciiLower(entry.Name) == "carp.txt" && isPreviousCarp(data)) {
    auto carp = resources::carp::convertPrevious(data);
    if (!carp) return std::unexpected(carp.error());
    return EntryConversion{std::move(carp->bytes), std::move(carp->report)};
  }
  return std::nullopt;
}

// Without -o the converted car goes beside the input, which stays the
// previous game's original: NAME.VIV becomes NAME.zelk.VIV.
std::string defaultOutput(const std::string& input) {
  const std::filesystem::path path = common::toPath(input);
  std::filesystem::path output = path;
  output.replace_filename(common::fromPath(path.stem()) + ".zelk" +
                          common::fromPath(path.extension()));
  return common::fromPath(output);
}

}  // namespace

common::Status vivConvert(const Words& args) {
  FlagSet flags("viv convert");
  const std::string& outputFlag =
      flags.text("o", "", "write the ZELK car here (default: NAME.zelk.viv beside the input)");
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("viv", "convert"));
  if (!positional) return std::unexpected(positional.error());
  const std::string& input = (*positional)[0];
  const std::string output = outputFlag.empty() ? defaultOutput(input) : outputFlag;
  if (common::filesystem::sameFile(input, output)) {
    return common::failf(
        "{}: the converted car would replace the previous game's original; "
        "give -o another file",
        output);
  }
  const auto lock = common::ChangeLock::take(output);
  if (!lock) return std::unexpected(lock.error());
  auto archive = openArchive(input, output);
  if (!archive) return std::unexpected(archive.error());

  std::string report;
  std::size_t converted = 0;
  for (viv::Entry& entry : archive->Entries) {
    auto conversion = convertEntry(entry);
    if (!conversion)
      return std::unexpected(common::wrapEntry(input, entry.Name, conversion.error()));
    if (!*conversion) continue;
    ++converted;
    report += conversionReportText((*conversion)->report, entry.Name);
    entry.Data = common::SharedBytes::own(std::move((*conversion)->bytes));
  }
  if (converted == 0) {
    return common::failf(
        "{}: no entry is a file of the previous game (model, fedata record or "
        "carp.txt); nothing to convert",
        input);
  }

  const auto verdict = validation::Check("car", *archive, 0);
  if (!verdict) return std::unexpected(verdict.error());
  for (const validation::Issue& issue : verdict->Issues) {
    report += fmt::format("{}: {}: {}\n", issue.Severity, issue.Entry, issue.Message);
  }
  if (!verdict->Valid) {
    writeStderrLine("", report);
    return common::failf("{}: the converted car does not pass car validation; nothing written",
                         input);
  }
  if (auto written = writeArchive(*archive, output, *lock); !written) return written;
  report += fmt::format("wrote {}: {} of {} {} converted, car validation passed\n", output,
                        converted, archive->Entries.size(), entryWord(archive->Entries.size()));
  return writeStdout(report);
}

}  // namespace trakker
