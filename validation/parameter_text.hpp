#pragma once

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace validation {

// The car's parameter text (carp.txt and its variants): text that begins with
// the first parameter, "Serial Number(0)", padded with NUL bytes at most.
common::Status checkParameterText(common::ByteSpan data);

}  // namespace validation
