/*
 * Checks a parameter text in stages, from its opening words and padding through parsing to the
 * single fields, each stage running only if the one before it passed.
 */
#include "validation/parameter_text.hpp"

#include <fmt/format.h>

#include <string_view>

#include "resources/performance/carp.hpp"

namespace validation {

common::Status checkParameterText(common::ByteSpan data) {
  constexpr std::string_view kFirstParameter = "Serial Number(0)";
  std::string_view text = common::asText(data);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  // With the trailing NULs removed, one still found has other bytes after it. Empty or all-NUL
  // data fails on the prefix.
  if (!text.starts_with(kFirstParameter) || text.find('\0') != text.npos) {
    return common::fail("expected ZELK CARP parameter text beginning with Serial Number(0)");
  }
  return {};
}

std::vector<std::string> parameterTextProblems(common::ByteSpan data) {
  if (auto form = checkParameterText(data); !form) return {form.error().message};
  const auto file = resources::carp::Parse(data);
  if (!file) return {file.error().message};
  std::vector<std::string> messages;
  for (const resources::carp::Problem& problem : resources::carp::Check(*file)) {
    messages.push_back(resources::carp::problemText(problem));
  }
  return messages;
}

}  // namespace validation
