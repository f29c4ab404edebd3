// The values of the performance data: shown, checked and stored in the
// spelling of the value they replace.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/quote.hpp"
#include "resources/performance/carp.hpp"
#include "resources/performance/carp_numbers.hpp"

namespace resources::carp {

namespace {

constexpr std::string_view kSpace = " \t";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kSpace);
  // A blank text has to leave here, since substr throws when it starts at npos.
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// How a value line writes its numbers: the white space around them, the
// separator and each number's decimals (-1 for one without a point).
struct Spelling {
  std::string Lead;
  std::string Trail;
  std::string Separator = ",";
  bool TrailingComma = false;
  std::vector<int> Decimals;
};

// Counts the digits right after the point: "1.250" gives 3, "5." gives 0, "7" gives -1 and "1.5e3"
// gives 1.
int decimalsOf(std::string_view item) {
  const std::size_t point = item.find('.');
  if (point == item.npos) return -1;
  std::size_t digits = 0;
  while (point + 1 + digits < item.size() && item[point + 1 + digits] >= '0' &&
         item[point + 1 + digits] <= '9') {
    ++digits;
  }
  return static_cast<int>(digits);
}

// For " 1.0, 2.50," this gives Lead " ", Separator ", ", Decimals 1 and 2, an empty Trail and
// TrailingComma set. The first comma speaks for the whole list, and white space before a comma is
// not kept.
Spelling spellingOf(std::string_view value) {
  Spelling spelling;
  const std::size_t first = value.find_first_not_of(kSpace);
  const std::size_t last = value.find_last_not_of(kSpace);
  if (first != value.npos) {
    spelling.Lead = std::string(value.substr(0, first));
    spelling.Trail = std::string(value.substr(last + 1));
  }
  const std::size_t comma = value.find(',');
  if (comma != value.npos) {
    const std::size_t after = value.find_first_not_of(kSpace, comma + 1);
    spelling.Separator =
        std::string(value.substr(comma, (after == value.npos ? value.size() : after) - comma));
  }
  const Values values = splitValues(value);
  spelling.TrailingComma = values.TrailingComma;
  for (const std::string_view item : values.Items) spelling.Decimals.push_back(decimalsOf(item));
  return spelling;
}

// A new number in the decimals its old one had at that place of the list.
std::string spelled(const NumberValue& number, Kind kind, int decimals) {
  // An integer in a place that had decimals goes on to the next case, so 3 where "1.50" stood
  // becomes "3.00".
  if (kind == Kind::integer || (number.isInteger && decimals < 0)) {
    return std::to_string(number.integer);
  }
  if (decimals >= 0) return fmt::format("{:.{}f}", number.real, decimals);
  // The old number had no point, so a whole real is written without one as well. From 1e15 on,
  // fmt's shortest form replaces the long row of digits.
  if (number.real == std::trunc(number.real) && std::abs(number.real) < 1e15) {
    return fmt::format("{:.0f}", number.real);
  }
  return fmt::format("{}", number.real);
}

std::string describe(const FieldInfo& field) {
  return fmt::format("{} ({})", field.Name, field.Index);
}

}  // namespace

// The items are views into the caller's text, which must outlive them. A blank text has no items,
// and one comma at the end adds none: "1, 2," gives "1" and "2", but "1,,2" has an empty item in
// the middle.
Values splitValues(std::string_view value) {
  Values values;
  value = trimmed(value);
  if (value.empty()) return values;
  while (true) {
    const std::size_t comma = value.find(',');
    values.Items.push_back(trimmed(value.substr(0, comma)));
    if (comma == value.npos) break;
    value.remove_prefix(comma + 1);
    if (trimmed(value).empty()) {
      values.TrailingComma = true;
      break;
    }
  }
  return values;
}

common::Result<std::string> File::Get(std::string_view name) const {
  const auto info = set().find(name);
  if (!info) return std::unexpected(info.error());
  const Field* field = at((*info)->Index);
  if (field == nullptr) return common::failf("carp text has no field {}", describe(**info));
  std::string_view shown = trimmed(field->Value);
  // The text is trimmed and ends in the trailing comma, so rfind finds that one: "3, 4 ," is shown
  // as "3, 4".
  if (splitValues(shown).TrailingComma) shown = trimmed(shown.substr(0, shown.rfind(',')));
  return std::string(shown);
}

// Compares text, not numbers: "1.0" does not show "1". An unknown name or a field the file lacks
// gives false.
bool File::Shows(std::string_view name, std::string_view value) const {
  const auto shown = Get(name);
  return shown && *shown == trimmed(value);
}

// Reads and checks the whole list before it touches the field, so a failed call leaves the old
// value line in place.
common::Status File::Set(std::string_view name, std::string_view value) {
  const auto info = set().find(name);
  if (!info) return std::unexpected(info.error());
  const FieldInfo& described = **info;
  Field* field = at(described.Index);
  if (field == nullptr) return common::failf("carp text has no field {}", describe(described));
  const Values given = splitValues(value);
  // A Length of 0 marks a single value, which still needs one item.
  const std::size_t wanted = described.Length == 0 ? 1 : static_cast<std::size_t>(described.Length);
  if (given.Items.size() != wanted) {
    return common::failf("field {} takes {} value(s), got {}", describe(described), wanted,
                         given.Items.size());
  }
  std::vector<NumberValue> numbers;
  for (const std::string_view item : given.Items) {
    auto number = readNumber(item, described.ValueKind);
    if (!number) return std::unexpected(common::wrap(describe(described), number.error()));
    numbers.push_back(*number);
  }
  const Spelling old = spellingOf(field->Value);
  std::string line = old.Lead;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) line += old.Separator;
    // Each number takes the decimals of its own place, and places past the old list take the last
    // one's: after "1.0,2.50" a third number gets 2. A line that held no value gives 6.
    const int decimals =
        old.Decimals.empty() ? 6 : old.Decimals[std::min(i, old.Decimals.size() - 1)];
    line += spelled(numbers[i], described.ValueKind, decimals);
  }
  // The comma comes before the trailing white space because spellingOf measured Trail from behind
  // it.
  if (old.TrailingComma) line += ',';
  line += old.Trail;
  field->Value = std::move(line);
  return {};
}

}  // namespace resources::carp
