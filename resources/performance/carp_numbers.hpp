#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.hpp"
#include "resources/performance/carp.hpp"

namespace resources::carp {

// One number of a value line, read as its field's kind demands.
struct NumberValue {
  bool isInteger = false;
  std::int64_t integer = 0;
  double real = 0;
};

// An integer: an optional minus and decimal digits. A number: a finite decimal
// number, an integer among them; nan, infinities and numbers too large for a
// double are refused.
common::Result<NumberValue> readNumber(std::string_view item, Kind kind);

}  // namespace resources::carp
