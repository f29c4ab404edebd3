/*
 * Holds the tables of field names and the lookups that turn a name into a text index or into a
 * rating category and level. Rating names are put together from a category and a level suffix, and
 * both the listing and ratingField use the same two arrays, so a change there reaches both. The
 * listings for callers combine these tables, and a previous-game record gets its own shorter list.
 * The two namespace-scope containers are filled during program start, so initializers of globals
 * in other source files must not count on them.
 */
#include <array>
#include <string_view>

#include "fedata/fedata.hpp"
#include "fedata/fields_internal.hpp"
#include "fedata/layout.hpp"
#include "fedata/previous_record.hpp"

namespace fedata {

namespace {

// In category-number order.
constexpr std::array<std::string_view, kRatingCategoryCount> kRatingCategoryNames = {
    "acceleration", "top_speed", "handling", "braking", "overall"};

// The position is the upgrade level; level 0, the car itself, has no suffix.
constexpr std::array<std::string_view, kRatingLevelCount> kRatingLevelSuffixes = {"", "_1", "_2",
                                                                                  "_3"};

// The std::less<> comparator lets ratingField search with a string_view without building a
// std::string first.
std::map<std::string, int, std::less<>> buildRatingCategories() {
  std::map<std::string, int, std::less<>> categories;
  for (int number = 0; number < kRatingCategoryCount; ++number) {
    categories.emplace(kRatingCategoryNames[static_cast<std::size_t>(number)], number);
  }
  return categories;
}

std::vector<std::string> buildScalarFields() {
  std::vector<std::string> names = {
      "car_id",
      "serial",
      "class",
      "police",
      "bonus",
      "upgradable",
      "dlc",
      "roof",
      "engine_location",
      "price",
      "upgrade_1_price",
      "upgrade_2_price",
      "upgrade_3_price",
  };
  // Levels run fastest: rating_acceleration and its _1 to _3 come before rating_top_speed. Five
  // categories of four levels add 20 names to the 13 above.
  for (const std::string_view category : kRatingCategoryNames) {
    for (const std::string_view suffix : kRatingLevelSuffixes) {
      names.push_back("rating_" + std::string(category) + std::string(suffix));
    }
  }
  return names;
}

}  // namespace

// Each entry's number must equal its position, because some code indexes this array directly while
// textIndex returns the stored number. The order is that of the record's offset table, so moving
// an entry would attach names to the wrong texts.
const std::array<TextField, kTextCount> textFields = {{
    {"manufacturer", 0},
    {"model", 1},
    {"car_name", 2},
    {"price_text", 3},
    {"status", 4},
    {"weight", 5},
    {"weight_distribution", 6},
    {"length", 7},
    {"width", 8},
    {"height", 9},
    {"engine", 10},
    {"displacement", 11},
    {"hp", 12},
    {"torque", 13},
    {"max_engine_speed", 14},
    {"brakes", 15},
    {"tires", 16},
    {"dynamic_stability", 17},
    {"top_speed", 18},
    {"accel_0_to_60", 19},
    {"accel_0_to_100", 20},
    {"transmission", 21},
    {"gearbox", 22},
    {"history_1", 23},
    {"history_2", 24},
    {"history_3", 25},
    {"history_4", 26},
    {"history_5", 27},
    {"history_6", 28},
    {"history_7", 29},
    {"history_8", 30},
    {"color_1", 31},
    {"color_2", 32},
    {"color_3", 33},
    {"color_4", 34},
    {"color_5", 35},
    {"color_6", 36},
    {"color_7", 37},
    {"color_8", 38},
    {"color_9", 39},
    {"color_10", 40},
}};

const std::map<std::string, int, std::less<>> ratingCategories = buildRatingCategories();

const std::vector<std::string> scalarFields = buildScalarFields();

// The map is built on the first call and then shared, so the returned reference stays valid until
// the program ends.
const std::map<std::string, int, std::less<>>& textIndexes() {
  static const std::map<std::string, int, std::less<>> indexes = [] {
    std::map<std::string, int, std::less<>> byName;
    for (const TextField& field : textFields) byName.emplace(field.Name, field.Index);
    return byName;
  }();
  return indexes;
}

std::optional<int> textIndex(std::string_view name) {
  const auto& indexes = textIndexes();
  const auto found = indexes.find(name);
  if (found == indexes.end()) return std::nullopt;
  return found->second;
}

std::optional<RatingName> ratingField(std::string_view name) {
  constexpr std::string_view prefix = "rating_";
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = name.substr(prefix.size());
  // The empty suffix fits any name and is tried last. For "rating_top_speed_2" the rest is
  // "top_speed_2"; "_3" does not fit, "_2" does and leaves "top_speed", which gives category 1,
  // level 2. "rating_top_speed_4" fits only the empty suffix, and "top_speed_4" is no category, so
  // nothing is returned.
  for (int level = kRatingLevelCount - 1; level >= 0; --level) {
    const std::string_view suffix = kRatingLevelSuffixes[static_cast<std::size_t>(level)];
    if (!rest.ends_with(suffix)) continue;
    const auto category = ratingCategories.find(rest.substr(0, rest.size() - suffix.size()));
    if (category != ratingCategories.end()) return RatingName{category->second, level};
  }
  return std::nullopt;
}

// Scalars first, then the texts in index order. The result is a fresh copy that the caller may
// change.
std::vector<std::string> AllFields() {
  std::vector<std::string> names = scalarFields;
  for (const TextField& field : textFields) names.emplace_back(field.Name);
  return names;
}

std::vector<TextField> TextFields() {
  return {textFields.begin(), textFields.end()};
}

}  // namespace fedata

namespace fedata {

std::vector<std::string> File::Fields() const {
  return Previous() ? previousFields() : AllFields();
}

}  // namespace fedata
