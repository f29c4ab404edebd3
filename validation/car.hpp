#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_writer.hpp"
#include "viv/viv.hpp"

// The car profile: whether an archive is usable by the game as a car.
namespace validation {

struct Issue {
  std::string Entry;
  // "error" or "warning".
  std::string Severity;
  std::string Message;
  bool operator==(const Issue&) const = default;
};

struct Report {
  std::string Profile;
  bool Valid = true;
  std::int64_t Checked = 0;
  std::vector<Issue> Issues;
};

// The error is only for a bad call (an unknown profile, a negative limit);
// problems of the archive are issues of the report.
common::Result<Report> Check(std::string_view profile, const viv::File& archive,
                             std::int64_t maxTextureSize);
common::Status checkFedata(common::ByteSpan data);
// name is lower-cased.
bool isFedata(std::string_view name);

// The report as JSON, with its final line feed.
std::string reportJSON(const Report& report);
// The issues as a JSON array of {"entry", "severity", "message"}.
void writeIssuesJSON(common::JsonWriter& json, const std::vector<Issue>& issues);

}  // namespace validation
