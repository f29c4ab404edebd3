// The car profile over any archive Read accepts: the call itself never fails,
// every entry is either checked or warned about as having no validator, and
// the report is valid exactly when none of its issues is an error.
#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_target.hpp"
#include "validation/car.hpp"
#include "viv/viv.hpp"

namespace {

// The stock texture limit, so that the size check of textures runs too.
constexpr std::int64_t kMaxTextureSize = 256;

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto archive = viv::Read(fuzz::bytes(data, size));
  if (!archive) return;
  const auto report = validation::Check("car", *archive, kMaxTextureSize);
  fuzz::require(report.has_value(), "Check accepts the car profile and a positive limit");

  const auto& issues = report->Issues;
  const bool anyError =
      std::ranges::any_of(issues, [](const auto& issue) { return issue.Severity == "error"; });
  fuzz::require(report->Valid == !anyError, "Valid means that no issue is an error");
  const auto warnings =
      std::ranges::count_if(issues, [](const auto& issue) { return issue.Severity == "warning"; });
  fuzz::require(report->Checked + warnings == static_cast<std::int64_t>(archive->Entries.size()),
                "every entry is checked or warned about, never both");

  const std::string json = validation::reportJSON(*report);
  fuzz::require(json.starts_with("{\n") && json.ends_with("}\n"), "the report is one JSON object");
}
