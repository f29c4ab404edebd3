// fce convert INPUT.FCE [-o OUTPUT.FCE]: a model of the previous game written
// as a ZELK model, with the report of what the conversion did.
#include "cmd/trakker/fce_convert.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/output.hpp"
#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/path_text.hpp"
#include "resources/models/fce3_convert.hpp"

namespace trakker {

namespace {

// Beside the input, so that the converted model never replaces the model of
// the previous game: car.fce becomes car.zelk.fce.
std::string defaultOutput(const std::string& input) {
  return input.substr(0, std::min(common::extensionDot(input), input.size())) + ".zelk.fce";
}

}  // namespace

std::string conversionReportText(const common::ConversionReport& report, std::string_view subject) {
  const std::string prefix = subject.empty() ? "" : fmt::format("{}: ", subject);
  std::string text;
  for (const auto& [label, lines] :
       {std::pair{"converted", &report.converted}, std::pair{"default", &report.defaults},
        std::pair{"not carried", &report.dropped}}) {
    for (const std::string& line : *lines) text += fmt::format("{}: {}{}\n", label, prefix, line);
  }
  return text;
}

common::Status convertFCECommand(const Words& args) {
  FlagSet flags("fce convert");
  const std::string& output =
      flags.text("o", "", "output FCE (default INPUT with .zelk.fce in place of .fce)");
  const auto positional = parseFlags(flags, args);
  if (!positional) return std::unexpected(positional.error());
  if (positional->size() != 1) return common::fail(commandUsage("fce", "convert"));
  const std::string& input = (*positional)[0];
  const std::string target = output.empty() ? defaultOutput(input) : output;
  if (common::filesystem::sameFile(target, input)) {
    return common::failf("output {} would overwrite the input {}", target, input);
  }
  const auto model = common::readFile(input);
  if (!model) return std::unexpected(model.error());
  auto converted = resources::convertPreviousModel(*model);
  if (!converted) return std::unexpected(common::wrap(input, converted.error()));
  if (auto written = common::writeFileAtomic(target, converted->model); !written) return written;
  return writeStdout(
      conversionReportText(converted->report) +
      fmt::format("converted {} into {} ({} bytes)\n", input, target, converted->model.size()));
}

}  // namespace trakker
