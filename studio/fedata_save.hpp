#pragma once

#include <string>
#include <vector>

#include "studio/car.hpp"

namespace studio {

struct FedataChange {
  // A language extension, or "all" for every known language of the archive.
  std::string lang;
  std::string field;
  std::string value;
};

// The changes of one save, from {"lang", "field", "value"} for one field or
// {"changes": [such objects]} for a form's staged edits.
struct FedataSave {
  std::vector<FedataChange> changes;
  bool single = false;
};
Reply<FedataSave> fedataSaveOf(const std::string& body);

// Sets every change in the car's archive as fedata set does, in the order
// given, and replaces the archive in one atomic write. What the file holds
// afterwards is read back: {"field", "values": {lang: value}} for a single
// change, {"saved", "fedata"} (the car page's fedata member) for a form. A
// value the field refuses, or a text with characters that the record cannot
// hold, is a 400 error that names the field; nothing is written then.
Reply<std::string> saveFedata(Car& car, const FedataSave& save, std::string* refusedField);

}  // namespace studio
