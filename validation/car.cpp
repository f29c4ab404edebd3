/*
 * Judges an archive's entries in one pass and gathers what it finds in a report instead of
 * stopping at the first problem. Each entry's lower-cased name picks the check for its bytes and
 * joins a set of names seen. The questions about the archive as a whole, such as which files must
 * go together, are answered from that set, so they have to come after the loop.
 */
#include "validation/car.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/project/formats.hpp"
#include "resources/project/project.hpp"
#include "validation/parameter_text.hpp"

namespace validation {

namespace {

struct Companion {
  std::string_view Model;
  std::string_view Required;
};

// A model may have several rows, each judged alone: an archive holding only car.fce gets two
// errors here, for car00.tga and carp.txt. Names must be lower case, as they are looked up among
// lower-cased keys.
constexpr std::array<Companion, 7> kCompanions{{
    {"car.fce", "car00.tga"},
    {"car.fce", "carp.txt"},
    {"hel.fce", "hel00.tga"},
    {"dash.fce", "dash00.tga"},
    {"car1.fce", "car100.tga"},
    {"car2.fce", "car200.tga"},
    {"car3.fce", "car300.tga"},
}};

void addIssue(Report& report, std::string_view entry, std::string_view severity,
              std::string message) {
  // Only the exact word "error" makes the report invalid; any other severity is listed and leaves
  // Valid as it was.
  if (severity == "error") report.Valid = false;
  report.Issues.push_back(Issue{std::string(entry), std::string(severity), std::move(message)});
}

bool flatName(std::string_view key) {
  return !key.empty() && key != "." && key != ".." && key.find_first_of("/\\") == key.npos;
}

// The performance data that the game reads, checked field by field; its
// variants (carp2.txt and the like) only for their form.
bool isPerformanceData(std::string_view key) {
  return key == "carp.txt";
}

// The result of the entry's structural validator, or nothing when the
// profile has none for it.
std::optional<common::Status> validateEntry(std::string_view key, common::ByteSpan data,
                                            std::int64_t maxTextureSize) {
  // A registered format wins over the rules by name below, which see only extensions that
  // findFormat does not know.
  const std::string format = common::fileExtension(key);
  if (resources::findFormat(format) != nullptr) {
    return resources::Validate(format, data, maxTextureSize);
  }
  if (isFedata(key)) return checkFedata(data);
  if (key.starts_with("carp") && format == "txt") return checkParameterText(data);
  return std::nullopt;
}

}  // namespace

common::Result<Report> Check(std::string_view profile, const viv::File& archive,
                             std::int64_t maxTextureSize) {
  if (profile != "car") {
    return common::failf("unknown validation profile {} (available: car)", common::quote(profile));
  }
  if (maxTextureSize < 0) return common::fail("max-texture-size cannot be negative");

  Report report;
  report.Profile = "car";
  std::set<std::string, std::less<>> seen;
  for (const viv::Entry& entry : archive.Entries) {
    std::string key = common::toLower(entry.Name);
    // A duplicate is reported but still goes through the checks below, so its own problems are
    // listed too.
    if (seen.contains(key)) {
      addIssue(report, entry.Name, "error", "duplicate entry name (case-insensitive)");
    }
    if (!flatName(key)) {
      addIssue(report, entry.Name, "error", "CAR resources must have flat, nonempty entry names");
    }
    if (isPerformanceData(key)) {
      seen.insert(std::move(key));
      ++report.Checked;
      for (std::string& problem : parameterTextProblems(entry.Data.span())) {
        addIssue(report, entry.Name, "error", std::move(problem));
      }
      continue;
    }
    const auto result = validateEntry(key, entry.Data.span(), maxTextureSize);
    // The key is moved from only now because validateEntry reads it through a view.
    seen.insert(std::move(key));
    // An empty optional means no validator exists, which is a warning and not counted in Checked;
    // a failed Status inside it is an error.
    if (!result) {
      addIssue(report, entry.Name, "warning",
               "format is preserved but has no CAR structural validator");
      continue;
    }
    ++report.Checked;
    if (!*result) addIssue(report, entry.Name, "error", result->error().message);
  }

  if (!seen.contains("car.fce") && !seen.contains("hel.fce")) {
    addIssue(report, "car.fce", "error", "missing primary car.fce (or hel.fce for a helicopter)");
  }
  for (const Companion& companion : kCompanions) {
    if (seen.contains(companion.Model) && !seen.contains(companion.Required)) {
      addIssue(report, companion.Required, "error", fmt::format("required by {}", companion.Model));
    }
  }
  // These are warnings, so a disagreement alone leaves the report valid.
  if (const auto carp = archive.Find("carp.txt")) {
    for (std::string& disagreement : parameterTextDisagreements(archive)) {
      addIssue(report, archive.Entries[*carp].Name, "warning", std::move(disagreement));
    }
  }
  return report;
}

}  // namespace validation
