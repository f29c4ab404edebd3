/*
 * Marks cars that share a serial, a car ID or a name and class with another car of the list. Each
 * pass groups car indices by one key and appends its kind to the members of groups of two or more,
 * so the order of the passes sets the order of the kinds.
 */
#include <map>

#include "carviv/carviv.hpp"
#include "common/utf8.hpp"

namespace carviv {

namespace {

// Appends kind to every car that shares its key with another car.
template <typename KeyOf>
void markGroups(std::vector<Info>& cars, std::string_view kind, KeyOf keyOf) {
  std::map<decltype(keyOf(cars.front())), std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < cars.size(); ++i) groups[keyOf(cars[i])].push_back(i);
  for (const auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    for (const std::size_t i : members) cars[i].Duplicates.emplace_back(kind);
  }
}

}  // namespace

std::string duplicateCarIDKey(const Info& car) {
  return common::toLower(common::trimSpace(car.CarID));
}

std::string duplicateNameKey(const Info& car) {
  std::string key = common::toLower(common::trimSpace(car.Name));
  // The NUL keeps the two parts apart: without it, name "gt" with class "b" and name "g" with
  // class "tb" would both give "gtb".
  key.push_back('\0');
  key += car.Class;
  return key;
}

void MarkDuplicates(std::vector<Info>& cars) {
  // Marks are appended, so old ones must go first or a second call would list them twice.
  for (Info& car : cars) car.Duplicates.clear();
  markGroups(cars, "serial", [](const Info& car) { return car.Serial; });
  markGroups(cars, "car_id", duplicateCarIDKey);
  markGroups(cars, "name", duplicateNameKey);
}

}  // namespace carviv
