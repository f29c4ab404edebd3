/*
 * Accepts parameter text by its opening words, with NUL bytes allowed only as trailing padding.
 */
#include "validation/parameter_text.hpp"

#include <string_view>

namespace validation {

common::Status checkParameterText(common::ByteSpan data) {
  constexpr std::string_view kFirstParameter = "Serial Number(0)";
  std::string_view text = common::asText(data);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  // The padding is already gone, so a NUL found here lies inside the text; empty or all-NUL data
  // fails the prefix test.
  if (!text.starts_with(kFirstParameter) || text.find('\0') != text.npos) {
    return common::fail("expected ZELK CARP parameter text beginning with Serial Number(0)");
  }
  return {};
}

}  // namespace validation
