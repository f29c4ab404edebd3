#pragma once

// Faults in a model's geometry tables and header floats, each with the model
// check's message: the check of a read model and the check of one written in
// pieces must both find them.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/model_fixtures.hpp"

namespace testing_support {

struct BrokenModel {
  std::string name;
  std::function<void(std::string&)> change;
  std::string error;  // empty: the model stays sound
};

namespace model_faults {

// Where the table of the offset word at field starts in the file.
inline std::size_t tableStart(const std::string& data, std::size_t field) {
  return 0x2038 + u32At(data, field);
}

inline void setFloat(std::string& data, std::size_t offset, float value) {
  data.replace(offset, 4, f32(value));
}

inline void setWord(std::string& data, std::size_t offset, std::uint32_t value) {
  data.replace(offset, 4, le32(value));
}

}  // namespace model_faults

// Of a model of carModel()'s parts and tables.
inline std::vector<BrokenModel> brokenGeometry() {
  using namespace model_faults;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  return {
      {"a NaN vertex", [](std::string& d) { setFloat(d, tableStart(d, 0x14) + 16, kNaN); },
       "vertices.json contains non-finite coordinates"},
      {"an infinite damaged normal",
       [](std::string& d) { setFloat(d, tableStart(d, 0x38) + 92, -kInfinity); },
       "damaged_normals.json contains non-finite coordinates"},
      {"a NaN in a table carried as bytes",
       [](std::string& d) { setFloat(d, tableStart(d, 0x40), kNaN); }, ""},
      {"a NaN half size", [](std::string& d) { setFloat(d, 0x4C + 4, kNaN); },
       "non-finite model, dummy or part coordinates"},
      {"an infinite dummy", [](std::string& d) { setFloat(d, 0x5C + 12 + 8, kInfinity); },
       "non-finite model, dummy or part coordinates"},
      {"a NaN dummy behind the count", [](std::string& d) { setFloat(d, 0x5C + 24, kNaN); }, ""},
      {"a NaN part origin", [](std::string& d) { setFloat(d, 0x120 + 24, kNaN); },
       "non-finite model, dummy or part coordinates"},
      {"a NaN texture coordinate",
       [](std::string& d) { setFloat(d, tableStart(d, 0x1C) + 3 * 56 + 52, kNaN); },
       "triangle 3 has non-finite texture coordinates"},
      {"a corner index equal to the part's vertex count",
       [](std::string& d) { setWord(d, tableStart(d, 0x1C) + 2 * 56 + 8, 3); },
       "part 1 triangle 2 has an invalid vertex index"},
      {"a corner index one below the part's vertex count",
       [](std::string& d) { setWord(d, tableStart(d, 0x1C) + 2 * 56 + 8, 2); }, ""},
      {"a corner index of another part's vertex",
       [](std::string& d) { setWord(d, tableStart(d, 0x1C) + 56 + 12, 4); },
       "part 0 triangle 1 has an invalid vertex index"},
  };
}

}  // namespace testing_support
