// The serial and class that carp.txt repeats from the car's fedata record.
#include <fmt/format.h>

#include <charconv>
#include <optional>

#include "fedata/fedata.hpp"
#include "resources/performance/carp.hpp"
#include "validation/parameter_text.hpp"

namespace validation {

namespace {

// The first fedata record of the archive that reads, and its entry name.
std::optional<std::pair<fedata::File, std::string>> firstFedata(const viv::File& archive) {
  // A language whose record is absent or does not parse is passed over, so a later one can still
  // serve.
  for (const std::string_view language : fedata::Languages) {
    const auto index = archive.Find(fmt::format("fedata.{}", language));
    if (!index) continue;
    const viv::Entry& entry = archive.Entries[*index];
    auto record = fedata::Parse(entry.Data.span());
    if (record) return std::pair{std::move(*record), entry.Name};
  }
  return std::nullopt;
}

// The whole field must be one decimal integer that fits: "12" gives 12, while "12.5", "12 " and an
// empty or absent field give nothing.
std::optional<long long> integerField(const resources::carp::File& file, std::string_view name) {
  const auto value = file.Get(name);
  if (!value) return std::nullopt;
  long long number = 0;
  const char* end = value->data() + value->size();
  const auto [stop, error] = std::from_chars(value->data(), end, number);
  if (value->empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

}  // namespace

std::vector<std::string> parameterTextDisagreements(const viv::File& archive) {
  const auto carpIndex = archive.Find("carp.txt");
  if (!carpIndex) return {};
  const auto carp = resources::carp::Parse(archive.Entries[*carpIndex].Data.span());
  const auto record = firstFedata(archive);
  // An unreadable side yields no message here; parameterTextProblems is what reports a carp.txt
  // that does not parse.
  if (!carp || !record) return {};
  const auto& [fedataRecord, fedataName] = *record;
  std::vector<std::string> messages;
  const auto serial = integerField(*carp, "serial_number");
  // Serial and class are compared independently, so a serial that is not an integer does not hide
  // a class that differs.
  if (serial && *serial != fedataRecord.Serial()) {
    messages.push_back(fmt::format("serial_number {} differs from serial {} of {}", *serial,
                                   fedataRecord.Serial(), fedataName));
  }
  const auto carClass = integerField(*carp, "car_classification");
  if (carClass && *carClass != fedataRecord.CarClass()) {
    // The range is tested before the cast to eight bits, which would otherwise turn 256 into 0 and
    // attach the wrong class name. A value outside 0 to 3 is printed as a bare number.
    const std::string named =
        *carClass >= 0 && *carClass <= 3
            ? fmt::format(" ({})", fedata::ClassName(static_cast<std::uint8_t>(*carClass)))
            : "";
    messages.push_back(fmt::format("car_classification {}{} differs from class {} ({}) of {}",
                                   *carClass, named, fedataRecord.ClassName(),
                                   fedataRecord.CarClass(), fedataName));
  }
  return messages;
}

}  // namespace validation
