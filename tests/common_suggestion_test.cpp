// The closeness of mistyped words to known ones, from which the messages
// about unknown commands, fields and flags offer a word.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/suggestion.hpp"

namespace {

TEST(EditDistance, CountsInsertionsRemovalsChangesAndSwaps) {
  struct Case {
    std::string from;
    std::string to;
    std::size_t distance;
  };
  const std::vector<Case> cases = {
      {"", "", 0},
      {"", "abc", 3},
      {"extrct", "extract", 1},     // one missing
      {"colour_1", "color_1", 1},   // one too many
      {"serail", "serial", 1},      // two neighbours swapped
      {"pakc", "pack", 1},          //
      {"lang", "long", 1},          // one changed
      {"Serial", "serial", 0},      // case does not count
      {"CAR_NAME", "car_name", 0},  //
      {"abcdef", "badcfe", 3},      // three swaps
      {"zqxwvu", "serials", 7},     //
      {"ca", "abc", 3},             // a swap is not edited again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_EQ(common::editDistance(c.from, c.to), c.distance);
    EXPECT_EQ(common::editDistance(c.to, c.from), c.distance);
  }
}

TEST(ClosestWord, OffersOnlyAWordCloseForTheLengthTyped) {
  const std::vector<std::string_view> known = {
      "o", "json", "lang", "entry", "serial", "serials", "max-texture-size"};
  struct Case {
    std::string typed;
    std::string closest;
  };
  const std::vector<Case> cases = {
      {"x", ""},              // one letter is too short to guess from
      {"O", "o"},             // but a case slip is always offered
      {"js", ""},             // two edits from json
      {"jsn", "json"},        //
      {"lnag", "lang"},       //
      {"entyr", "entry"},     //
      {"seria", "serial"},    // the first of the closest
      {"serialz", "serial"},  // as close as serials, and first
      {"sreials", "serials"},
      {"max-texure-size", "max-texture-size"},
      {"max-txeure-szie", "max-texture-size"},  // three edits in fifteen letters
      {"zqxwvu", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(common::closestWord(c.typed, known), c.closest);
    EXPECT_EQ(common::didYouMean(c.typed, known, "-"),
              c.closest.empty() ? "" : "; did you mean -" + c.closest + "?");
  }
}

}  // namespace
