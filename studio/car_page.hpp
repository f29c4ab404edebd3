#pragma once

#include <string>

#include "studio/car.hpp"

namespace studio {

// {"key", "folder", "viv", "entries", "fedata", "validation"}: what the car's
// page shows of its archive. A record that cannot be read leaves the rest
// shown, with "fedata": {"error"}.
Reply<std::string> carPageJSON(Car& car, const viv::File& archive);

}  // namespace studio
