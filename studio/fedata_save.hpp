#pragma once

#include <string>

#include "studio/car.hpp"

namespace studio {

struct FedataChange {
  // A language extension, or "all" for every known language of the archive.
  std::string lang;
  std::string field;
  std::string value;
};

// Sets the field in the car's archive as fedata set does, and replaces the
// archive in one atomic write: {"field", "values": {lang: value shown after}}.
// A value the field refuses is a 400 error naming the field.
Reply<std::string> saveFedata(Car& car, const FedataChange& change);

}  // namespace studio
