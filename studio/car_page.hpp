#pragma once

#include <string>

#include "studio/car.hpp"

namespace studio {

// {"key", "folder", "viv", "entries", "fedata", "validation"}: what the car's
// page shows of its archive.
Reply<std::string> carPageJSON(Car& car, const viv::File& archive);

// The kind of a fedata field, as its form shows it: "text", "number", "flag"
// or "choice".
std::string fieldKind(std::string_view name);

}  // namespace studio
