// Suggestions for mistyped words. Written by hand: Debian packages no C++
// edit-distance library, and a table of short words needs only these lines.
#include "common/suggestion.hpp"

#include <algorithm>
#include <limits>

namespace common {

namespace {

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The most edits a word of this length may be away from what was meant.
std::size_t allowedEdits(std::size_t length) {
  if (length < 2) return 0;
  return std::max<std::size_t>(1, length / 3);
}

template <typename Word>
std::string_view closest(std::string_view typed, std::span<const Word> known) {
  std::string_view best;
  std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
  for (const Word& word : known) {
    const std::size_t distance = editDistance(typed, word);
    if (distance < bestDistance) {
      best = word;
      bestDistance = distance;
    }
  }
  if (best.empty() || bestDistance > allowedEdits(typed.size())) return {};
  return best;
}

std::string suggestionText(std::string_view word, std::string_view prefix) {
  if (word.empty()) return {};
  return "; did you mean " + std::string(prefix) + std::string(word) + "?";
}

}  // namespace

// Optimal string alignment: the Levenshtein distance with swaps of neighbours,
// in three rows of the table.
std::size_t editDistance(std::string_view from, std::string_view to) {
  std::vector<std::size_t> beforeLast(to.size() + 1);
  std::vector<std::size_t> last(to.size() + 1);
  std::vector<std::size_t> current(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const bool same = lowered(from[i - 1]) == lowered(to[j - 1]);
      current[j] = std::min({last[j] + 1, current[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && lowered(from[i - 1]) == lowered(to[j - 2]) &&
          lowered(from[i - 2]) == lowered(to[j - 1])) {
        current[j] = std::min(current[j], beforeLast[j - 2] + 1);
      }
    }
    std::swap(beforeLast, last);
    std::swap(last, current);
  }
  return last[to.size()];
}

std::string_view closestWord(std::string_view typed, std::span<const std::string_view> known) {
  return closest(typed, known);
}

std::string_view closestWord(std::string_view typed, std::span<const std::string> known) {
  return closest(typed, known);
}

std::string didYouMean(std::string_view typed, std::span<const std::string_view> known,
                       std::string_view prefix) {
  return suggestionText(closestWord(typed, known), prefix);
}

std::string didYouMean(std::string_view typed, std::span<const std::string> known,
                       std::string_view prefix) {
  return suggestionText(closestWord(typed, known), prefix);
}

}  // namespace common
