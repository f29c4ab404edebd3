#pragma once

#include <string>

#include "common/error.hpp"
#include "studio/car.hpp"
#include "viv/viv.hpp"

// The Performance tab's side of the server: the car's performance data
// (carp.txt) as JSON, and a change of one field saved as carp set saves it.
namespace studio {

// {"game", "torque_step_rpm", "fields": [{"name", "index", "label", "kind",
// "length", "unit", "value"}]}; an error when the archive has no carp.txt or
// it does not read.
common::Result<std::string> performanceJSON(const viv::File& archive);

struct PerformanceChange {
  std::string field;
  std::string value;
};

// {"field", "value"} of a request body.
Reply<PerformanceChange> performanceChangeOf(const std::string& body);

// Sets the field in the car's archive under the change lock and replaces the
// archive in one atomic write: {"field", "value" as shown after}. A value the
// field refuses is a 400 error, and nothing is written.
Reply<std::string> savePerformance(Car& car, const PerformanceChange& change);

}  // namespace studio
