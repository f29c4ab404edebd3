/*
 * Orders catalogue rows by a named column. The name is looked up in a table of three-way
 * comparators, and ties fall through class rank, name and folder until one of them decides. Text
 * is compared lower-cased, class by rank instead of raw code.
 */
#include <algorithm>
#include <map>

#include "carviv/carviv.hpp"

#include "common/quote.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"

namespace carviv {

namespace {

template <typename T>
int threeWay(const T& a, const T& b) {
  // Needs only operator<, so it serves numbers, strings and bools alike; false sorts before true.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Case-insensitive through lower-casing, then plain byte order, never the locale.
int compareLowered(std::string_view a, std::string_view b) {
  return threeWay(common::toLower(a), common::toLower(b));
}

// Kept beside the map because the map iterates alphabetically, while this order is what users see.
// A new column has to be added to both: here to be listed, in the map to be accepted.
const std::vector<std::string> sortColumns = {
    "folder", "car_id",     "serial", "class",        "police",
    "bonus",  "upgradable", "price",  "manufacturer", "name",
};

const std::map<std::string, Comparator, std::less<>> sortComparators = {
    {"folder", compareFolder},
    {"car_id", compareCarID},
    {"serial", [](const Info& a, const Info& b) { return threeWay(a.Serial, b.Serial); }},
    {"class", compareClass},
    {"police", [](const Info& a, const Info& b) { return threeWay(a.PoliceFlag, b.PoliceFlag); }},
    {"bonus", [](const Info& a, const Info& b) { return threeWay(a.Bonus, b.Bonus); }},
    {"upgradable",
     [](const Info& a, const Info& b) { return threeWay(a.Upgradable, b.Upgradable); }},
    {"price", [](const Info& a, const Info& b) { return threeWay(a.Price, b.Price); }},
    {"manufacturer", compareManufacturer},
    {"name", compareName},
};

}  // namespace

// The codes run opposite to the ranks: code 3 gives 0 and code 0 gives 3, so an ascending sort
// starts with B and ends with unknown codes.
int classRank(std::uint8_t code) {
  switch (code) {
    case 3:  // B
      return 0;
    case 2:  // A
      return 1;
    case 1:  // AA
      return 2;
    case 0:  // AAA
      return 3;
    default:
      return 4;
  }
}

int compareFolder(const Info& a, const Info& b) {
  return compareLowered(a.Folder, b.Folder);
}
int compareCarID(const Info& a, const Info& b) {
  return compareLowered(a.CarID, b.CarID);
}
int compareName(const Info& a, const Info& b) {
  return compareLowered(a.Name, b.Name);
}
int compareManufacturer(const Info& a, const Info& b) {
  return compareLowered(a.Manufacturer, b.Manufacturer);
}
int compareClass(const Info& a, const Info& b) {
  return threeWay(classRank(a.ClassRaw), classRank(b.ClassRaw));
}

std::vector<std::string> SortColumns() {
  return sortColumns;
}

common::Status SortBy(std::vector<Info>& cars, std::string_view column) {
  // Trimmed and lower-cased to match the map's keys, so " Price " finds "price".
  const std::string key = common::toLower(common::trimSpace(column));
  const auto found = sortComparators.find(key);
  if (found == sortComparators.end()) {
    return common::failf("carviv: unknown sort column {} (use {})", common::quote(key),
                         common::join(sortColumns, ", "));
  }
  const Comparator primary = found->second;
  const bool byClass = key == "class";
  const bool byName = key == "name";
  std::stable_sort(cars.begin(), cars.end(), [&](const Info& a, const Info& b) {
    int order = primary(a, b);
    // Skipped when class is the primary key, since a tie there means equal ranks already; the name
    // check below does likewise. Sorting by price, two cars at 500 with class codes 0 and 3
    // compare as ranks 3 and 0, so the second goes first.
    if (order == 0 && !byClass) order = compareClass(a, b);
    if (order == 0 && !byName) order = compareName(a, b);
    if (order == 0) order = compareFolder(a, b);
    // Strictly less, as the sort requires; cars equal on every key keep their earlier order
    // because the sort is stable.
    return order < 0;
  });
  return {};
}

}  // namespace carviv
