/*
 * Carries one loose file through a conversion for whichever command group calls it: the group
 * supplies its name and a converter, and the shared steps happen here. The destination is settled
 * and locked before the input is read, then the bytes are converted and written under that same
 * lock. The report is printed only after the write succeeded, so an error before that leaves no
 * report on stdout.
 */
#include "cmd/trakker/convert_file.hpp"

#include <fmt/format.h>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/fedata_targets.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/atomic_write.hpp"
#include "common/change_lock.hpp"
#include "common/file_system.hpp"
#include "common/path_text.hpp"
#include "common/quote.hpp"

namespace trakker {

std::string conversionReportText(const common::ConversionReport& report, std::string_view subject) {
  std::string text;
  const auto lines = [&](std::string_view kind, const std::vector<std::string>& items) {
    for (const std::string& item : items) {
      text.append(kind).append(": ");
      // Subject and item are escaped one by one; the kind is one of the literals below and needs
      // no escaping.
      if (!subject.empty()) text.append(common::escapeControls(subject)).append(": ");
      text.append(common::escapeControls(item)).append("\n");
    }
  };
  lines("converted", report.converted);
  lines("default", report.defaults);
  lines("not carried", report.dropped);
  return text;
}

std::string convertedFileName(std::string_view input) {
  // The dot stays with the second half, so the new suffix slides in before it. A name without an
  // extension, such as "car", becomes "car.zelk".
  const std::size_t dot = common::extensionDot(input);
  if (dot == std::string_view::npos) return std::string(input) + ".zelk";
  return fmt::format("{}.zelk{}", input.substr(0, dot), input.substr(dot));
}

common::Status convertLooseFile(std::string_view group, const Words& args, FileConverter convert) {
  FlagSet flags(fmt::format("{} convert", group));
  // A reference into the flag set: it holds the default until parseWords fills it, so read it only
  // afterwards.
  const std::string& output = flags.text(
      "o", "", "write the ZELK file here (default: INPUT with .zelk before its extension)");
  const auto positional = parseWords(flags, args, 1, 1, commandUsage(group, "convert"));
  if (!positional) return std::unexpected(positional.error());
  const std::string& input = (*positional)[0];
  const std::string destination = output.empty() ? convertedFileName(input) : output;
  // Checked before the lock and the read, so a refused output is never touched.
  if (common::filesystem::sameFile(destination, input)) {
    return common::failf("output {} would overwrite the input {}", destination, input);
  }
  // Held until the function returns, so reading, converting and replacing happen under one lock;
  // replaceLockedFile takes it as an argument.
  const auto lock = common::ChangeLock::take(destination);
  if (!lock) return std::unexpected(lock.error());
  const auto bytes = readInput(input, destination);
  if (!bytes) return std::unexpected(bytes.error());
  if (isArchive(bytes->span())) {
    return common::failf(
        "{} is a VIV archive; {} convert takes one loose file (trakker viv convert converts a "
        "whole car)",
        input, group);
  }
  const auto converted = convert(bytes->span());
  if (!converted) return std::unexpected(common::wrap(input, converted.error()));
  if (auto written = common::replaceLockedFile(*lock, destination, converted->bytes); !written) {
    return written;
  }
  return writeStdout(conversionReportText(converted->report) +
                     fmt::format("wrote {} (ZELK) from {}\n", destination, input));
}

}  // namespace trakker
