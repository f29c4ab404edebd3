#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The edits that turn one word into the other: inserting, removing or
// changing a character, or swapping two neighbours. ASCII letters are compared
// without regard to case.
std::size_t editDistance(std::string_view from, std::string_view to);

// The first of the known words that is closest to typed and close enough to
// be what was meant: at most one edit per three characters of typed (one for
// a word of two), a word differing only in case always; empty when none is.
std::string_view closestWord(std::string_view typed, std::span<const std::string_view> known);
std::string_view closestWord(std::string_view typed, std::span<const std::string> known);

// "; did you mean PREFIX WORD?" for the closest known word, or nothing, to end
// a message about an unknown word.
std::string didYouMean(std::string_view typed, std::span<const std::string_view> known,
                       std::string_view prefix = {});
std::string didYouMean(std::string_view typed, std::span<const std::string> known,
                       std::string_view prefix = {});

}  // namespace common
