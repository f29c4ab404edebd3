#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "viv/viv.hpp"

namespace validation {

// The car's parameter text (carp.txt and its variants): text that begins with
// the first parameter, "Serial Number(0)", padded with NUL bytes at most.
common::Status checkParameterText(common::ByteSpan data);

// Everything the game cannot use in a parameter text, one message each: the
// form above, then what reading it as performance data refuses, or else every
// field that is missing, of the wrong length or not a finite number of its
// kind. Empty when the text is sound.
std::vector<std::string> parameterTextProblems(common::ByteSpan data);

// Where the serial or class of the archive's carp.txt disagrees with its first
// fedata record (in the order of the languages), one message each, naming both
// values; nothing when either cannot be read.
std::vector<std::string> parameterTextDisagreements(const viv::File& archive);

}  // namespace validation
