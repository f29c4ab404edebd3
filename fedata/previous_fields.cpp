// The fields of a previous-game record, named as ZELK's.
#include <algorithm>

#include "fedata/fedata.hpp"
#include "fedata/fields_internal.hpp"
#include "fedata/previous_layout.hpp"
#include "fedata/previous_record.hpp"

namespace fedata {

// Built on the first call and shared afterwards: eight scalar names, then the 40 texts.
// zelkTextIndex steps over dynamic_stability, so the list goes from tires straight to top_speed.
const std::vector<std::string>& previousFields() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list = {
        "car_id",           "serial",          "class",         "police", "rating_acceleration",
        "rating_top_speed", "rating_handling", "rating_braking"};
    for (std::size_t index = 0; index < kPreviousTextCount; ++index) {
      list.emplace_back(textFields[zelkTextIndex(index)].Name);
    }
    return list;
  }();
  return names;
}

common::Result<std::string> previousGet(const File& record, std::string_view name) {
  const std::vector<std::string>& names = previousFields();
  // The aliases serial_number and car_class are accepted although the listing leaves them out. A
  // name that ZELK has but this record lacks, such as bonus, gets a different error from a name
  // that is unknown altogether.
  if (std::ranges::find(names, name) == names.end() && name != "serial_number" &&
      name != "car_class") {
    const std::vector<std::string> all = AllFields();
    if (std::ranges::find(all, name) == all.end()) {
      return unknownField(name);
    }
    return common::failf("field {} is not in a record of the previous game", name);
  }
  // The texts are stored under ZELK's indexes, so the index found by name needs no conversion.
  if (const auto index = textIndex(name)) return record.texts[static_cast<std::size_t>(*index)];
  if (name == "car_id") return record.CarID();
  if (name == "serial" || name == "serial_number") return std::to_string(record.Serial());
  if (name == "class" || name == "car_class") return record.ClassName();
  if (name == "police") return record.PoliceName();
  // Only the four listed rating names get this far, and ratingField resolves each to level 0. A
  // new name in previousFields needs its own branch above, or this would dereference an empty
  // optional.
  const auto rating = ratingField(name);
  return std::to_string(record.Rating(rating->category, rating->level));
}

// Fails for every name, known or not; the name only goes into the message.
common::Status refusePreviousSet(std::string_view name) {
  return common::failf(
      "field {}: a record of the previous game is read-only; trakker shows and exports it but "
      "does not write it",
      name);
}

}  // namespace fedata
