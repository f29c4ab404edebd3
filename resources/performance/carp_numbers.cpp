#include "resources/performance/carp_numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/quote.hpp"

namespace resources::carp {

namespace {

constexpr std::size_t kShownItem = 40;

std::string shownItem(std::string_view item) {
  if (item.size() <= kShownItem) return common::quote(item);
  return common::quote(item.substr(0, kShownItem)) + "...";
}

bool readsAsInteger(std::string_view item, std::int64_t& value) {
  if (item.starts_with('+')) return false;
  const char* end = item.data() + item.size();
  const auto [stop, error] = std::from_chars(item.data(), end, value);
  return !item.empty() && error == std::errc() && stop == end;
}

// Digits with an optional minus, point and exponent, as the game writes
// numbers: no hexadecimal, no blanks, no words. Checked before strtod, which
// takes all of these, and which serves where the libc++ of the fuzz build has
// no from_chars for doubles.
bool decimalNumber(std::string_view item) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < item.size() && item[at] >= '0' && item[at] <= '9') ++at;
    return at - start;
  };
  if (at < item.size() && item[at] == '-') ++at;
  std::size_t mantissa = digits();
  if (at < item.size() && item[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < item.size() && (item[at] == 'e' || item[at] == 'E')) {
    ++at;
    if (at < item.size() && (item[at] == '-' || item[at] == '+')) ++at;
    if (digits() == 0) return false;
  }
  return at == item.size();
}

}  // namespace

common::Result<NumberValue> readNumber(std::string_view item, Kind kind) {
  NumberValue number;
  if (readsAsInteger(item, number.integer)) {
    number.isInteger = true;
    number.real = static_cast<double>(number.integer);
    return number;
  }
  if (kind == Kind::integer) {
    return common::failf("expects an integer, got {}", shownItem(item));
  }
  const std::string text(item);
  char* stop = nullptr;
  number.real = std::strtod(text.c_str(), &stop);
  const bool readWhole = !text.empty() && stop == text.c_str() + text.size();
  if (readWhole && !std::isfinite(number.real)) {
    return common::failf("expects a finite number, got {}", shownItem(item));
  }
  if (!decimalNumber(item)) return common::failf("expects a number, got {}", shownItem(item));
  return number;
}

}  // namespace resources::carp
