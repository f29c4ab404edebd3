// What the game needs of performance data beyond what Parse refuses.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "resources/performance/carp.hpp"
#include "resources/performance/carp_numbers.hpp"

namespace resources::carp {

namespace {

std::string described(const FieldInfo& field) {
  return fmt::format("{} ({})", field.Name, field.Index);
}

// Adds at most one problem per field. A wrong count returns before any value is read, and the
// first value that fails to read ends the loop, so later bad values show only once the earlier
// ones are corrected.
void checkValues(const FieldInfo& info, const Field& field, std::vector<Problem>& problems) {
  const Values values = splitValues(field.Value);
  // A Length of 0 still demands exactly one item, so a mass line of "1200,5" splits into two and
  // is reported as "holds 2 values, expected one".
  const std::size_t wanted = info.Length == 0 ? 1 : static_cast<std::size_t>(info.Length);
  if (values.Items.size() != wanted) {
    problems.push_back(
        {described(info),
         info.Length == 0
             ? fmt::format("holds {} values, expected one", values.Items.size())
             : fmt::format("holds {} values, expected {}", values.Items.size(), info.Length)});
    return;
  }
  for (std::size_t i = 0; i < values.Items.size(); ++i) {
    const auto number = readNumber(values.Items[i], info.ValueKind);
    if (number) continue;
    // The position is given for lists only and counts from 1: a bad item at i = 2 reads "value 3:
    // ...".
    problems.push_back({described(info),
                        wanted == 1 ? number.error().message
                                    : fmt::format("value {}: {}", i + 1, number.error().message)});
    return;
  }
}

}  // namespace

std::string problemText(const Problem& problem) {
  // described() ends in ")", so only the count form, such as "80 fields", matches here and keeps
  // its plural wording.
  if (problem.Field.ends_with(" fields")) return problem.Field + " " + problem.Message;
  return fmt::format("field {} {}", problem.Field, problem.Message);
}

std::vector<Problem> Check(const File& file) {
  std::vector<Problem> problems;
  std::vector<std::string> missing;
  // Walks the game's set rather than the file's own fields, which is what brings missing ones to
  // light. Problems therefore come in index order, with the missing fields last.
  for (const FieldInfo& info : file.set().Fields) {
    const Field* field = file.at(info.Index);
    if (field == nullptr) {
      missing.push_back(described(info));
      continue;
    }
    checkValues(info, *field, problems);
  }
  // One finding for all missing fields, which a text cut short has many of.
  if (missing.size() == 1) {
    problems.push_back({missing.front(), "is missing"});
  } else if (!missing.empty()) {
    problems.push_back({fmt::format("{} fields", missing.size()),
                        fmt::format("are missing: {}", fmt::join(missing, ", "))});
  }
  return problems;
}

}  // namespace resources::carp
