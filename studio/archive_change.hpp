#pragma once

#include <functional>

#include "studio/car.hpp"
#include "studio/http_error.hpp"
#include "viv/viv.hpp"

namespace studio {

// Works on the archive as it is on the disk now; a failure writes nothing.
using ArchiveEdit = std::function<Reply<void>(viv::File& archive)>;

// Changes a car's archive in place, as every save of the studio does: under
// the car's save lock and the change lock that the command line takes too,
// edit works on the archive read afresh, and the result replaces it in one
// atomic write, unless another program changed it meanwhile.
Reply<void> changeArchive(Car& car, const ArchiveEdit& edit);

}  // namespace studio
