// The validation options of the archive commands and viv validate.
#include "cmd/trakker/validation.hpp"

#include <fmt/format.h>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/console.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/quote.hpp"
#include "validation/car.hpp"

namespace trakker {

namespace {

// Entry names reach a terminal only as harmless text, as in viv ls.
std::string issueLine(const validation::Issue& issue, bool terminal) {
  return fmt::format("{}: {}: {}\n", issue.Severity,
                     terminal ? cleanCell(issue.Entry) : issue.Entry,
                     terminal ? cleanCell(issue.Message) : issue.Message);
}

common::Status failed(const std::string& profile) {
  return common::failf("{} validation failed", profile);
}

}  // namespace

// The returned members are references to the values that flags hands out. They show the defaults
// until parseWords has run, and the FlagSet must outlive them.
validationFlags addValidationFlags(FlagSet& flags) {
  return {flags.text("validate", "", "validate a game asset profile (car)"),
          flags.integer("max-texture-size", 0,
                        "optional maximum texture width/height; 0 accepts any size, 256 checks "
                        "stock limits")};
}

// Catches option mistakes without needing an archive. A size of 0 passes with no profile, 256 with
// no profile fails, and -1 fails as negative whatever the profile is.
common::Status validationFlags::checkOptions() const {
  if (!profile.empty() && profile != "car") {
    return common::failf("unknown validation profile {} (available: car)", common::quote(profile));
  }
  if (maxTextureSize < 0) return common::fail("max-texture-size cannot be negative");
  if (maxTextureSize > 0 && profile.empty()) {
    return common::fail("--max-texture-size requires --validate car");
  }
  return {};
}

common::Status validationFlags::check(const viv::File& archive) const {
  // The options are checked before the empty profile returns, so a lone --max-texture-size is
  // reported rather than ignored.
  if (auto options = checkOptions(); !options) return options;
  if (profile.empty()) return {};
  const auto report = validation::Check(profile, archive, maxTextureSize);
  if (!report) return std::unexpected(report.error());
  // Issues are printed before the verdict is looked at, so those of an archive that passes are
  // shown too.
  for (const validation::Issue& issue : report->Issues) {
    writeStderrLine("", fmt::format("{}: {}: {}", issue.Severity, issue.Entry, issue.Message));
  }
  if (!report->Valid) return failed(profile);
  return {};
}

common::Status vivValidate(const Words& args) {
  FlagSet flags("viv validate");
  const validationFlags validation = addValidationFlags(flags);
  const bool& json = flags.boolean("json", false, "write the validation report as JSON");
  // The struct is const, but its member is a reference, so the assignment reaches the flag's own
  // value. With the profile set here, --max-texture-size 256 passes checkOptions without
  // --validate on the command line.
  validation.profile = "car";
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("viv", "validate"));
  if (!positional) return std::unexpected(positional.error());
  if (auto options = validation.checkOptions(); !options) return options;
  const auto archive = openArchive((*positional)[0], "");
  if (!archive) return std::unexpected(archive.error());
  const auto report = validation::Check(validation.profile, *archive, validation.maxTextureSize);
  if (!report) return std::unexpected(report.error());

  // The report goes to standard output in either form, even for an invalid archive. The failed
  // status follows at the end, so a caller gets both the issues and the failure.
  if (json) {
    if (auto written = writeJSON(validation::reportJSON(*report)); !written) return written;
  } else {
    const bool terminal = isTerminal(stdout);
    std::string text;
    for (const validation::Issue& issue : report->Issues) text += issueLine(issue, terminal);
    text += fmt::format("{}: {} resources checked, valid={}\n", validation.profile, report->Checked,
                        report->Valid);
    if (auto written = writeStdout(text); !written) return written;
  }
  if (!report->Valid) return failed(validation.profile);
  return {};
}

}  // namespace trakker
