#pragma once

#include <string>
#include <string_view>

namespace common {

// The items' texts with the separator between each two of them.
template <typename Range>
std::string join(const Range& items, std::string_view separator) {
  std::string joined;
  bool first = true;
  for (const auto& item : items) {
    if (!first) joined += separator;
    first = false;
    joined += std::string_view(item);
  }
  return joined;
}

}  // namespace common
