#include "resources/performance/carp_numbers.hpp"

#include <charconv>
#include <cmath>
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
  const char* end = item.data() + item.size();
  const auto [stop, error] = std::from_chars(item.data(), end, number.real);
  if (item.empty() || stop != end ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    return common::failf("expects a number, got {}", shownItem(item));
  }
  if (error == std::errc::result_out_of_range || !std::isfinite(number.real)) {
    return common::failf("expects a finite number, got {}", shownItem(item));
  }
  return number;
}

}  // namespace resources::carp
