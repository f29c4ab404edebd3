#pragma once

#include "common/bytes.hpp"
#include "common/conversion_report.hpp"
#include "common/error.hpp"
#include "resources/performance/carp.hpp"

// The previous game's performance data turned into ZELK's.
namespace resources::carp {

// The torque curve of 41 values in 256 rpm steps resampled by linear
// interpolation to 21 values at 0, 500, ..., 10,000 rpm, under ZELK's label;
// understeer gradient (80) added as 1.000000 after tire specs front (30);
// every other line kept byte for byte. Fails on text the carp parser refuses,
// on ZELK performance data, and on a torque curve that is not 41 numbers.
common::Result<common::ConvertedFile> convertPrevious(common::ByteSpan data);
// The same of text already parsed.
common::Result<common::ConvertedFile> convertPrevious(File file);

}  // namespace resources::carp
