// The check of a model written as it is made: handed the model in pieces cut
// anywhere, it lets a sound model through byte for byte and stops a broken one
// with the message the check of a read model gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "resources/models/fce_stream_check.hpp"
#include "resources/project/project.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"

namespace {

using namespace testing_support;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::size_t tableStart(const std::string& data, std::size_t field) {
  return 0x2038 + common::ByteReader(bytesOf(data)).from(field).u32le().value_or(0);
}

void setFloat(std::string& data, std::size_t offset, float value) {
  data.replace(offset, 4, f32(value));
}

void setWord(std::string& data, std::size_t offset, std::uint32_t value) {
  data.replace(offset, 4, le32(value));
}

// What the check made of the model handed to it in pieces of pieceSize bytes:
// the bytes it let through and its failure, if any.
struct Checked {
  std::string passed;
  std::string error;
};

Checked checkInPieces(const std::string& model, std::size_t pieceSize) {
  const common::ByteVector bytes = bytesOf(model);
  Checked checked;
  const common::PieceWriter collect = [&checked](common::ByteSpan piece) {
    checked.passed.append(piece.begin(), piece.end());
    return common::Status{};
  };
  const common::PieceWriter write =
      resources::checkedFCEWriter(common::ByteSpan(bytes).first(0x2038), "written fce", collect);
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
    const std::size_t size = std::min(pieceSize, bytes.size() - at);
    if (auto written = write(common::ByteSpan(bytes).subspan(at, size)); !written) {
      checked.error = written.error().message;
      break;
    }
  }
  return checked;
}

struct BrokenModel {
  std::string name;
  std::function<void(std::string&)> change;
  std::string error;  // empty: the model stays sound
};

TEST(FceStreamCheck, StopsABrokenModelWhereverItsPiecesAreCut) {
  Model separate = carModel();
  separate.sharedUndamaged = false;
  const std::vector<BrokenModel> cases = {
      {"nothing changed", [](std::string&) {}, ""},
      {"a NaN vertex", [](std::string& d) { setFloat(d, tableStart(d, 0x14) + 16, kNaN); },
       "vertices.json contains non-finite coordinates"},
      {"an infinite damaged normal",
       [](std::string& d) { setFloat(d, tableStart(d, 0x38) + 92, -kInfinity); },
       "damaged_normals.json contains non-finite coordinates"},
      {"an infinite undamaged vertex",
       [](std::string& d) { setFloat(d, tableStart(d, 0x2C) + 8, kInfinity); },
       "invalid undamaged vector table at header offset 0x2c"},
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
  for (const BrokenModel& broken : cases) {
    std::string model = fceModel(separate);
    broken.change(model);
    // The check of a read model agrees.
    const auto read = resources::Validate("fce", bytesOf(model), 0);
    EXPECT_EQ(read ? "" : read.error().message, broken.error) << broken.name;
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{5}, std::size_t{56}, std::size_t{4096}, model.size()}) {
      SCOPED_TRACE(broken.name + ", pieces of " + std::to_string(pieceSize));
      const Checked checked = checkInPieces(model, pieceSize);
      if (broken.error.empty()) {
        EXPECT_EQ(checked.error, "");
        EXPECT_TRUE(checked.passed == model);
      } else {
        EXPECT_EQ(checked.error, "written fce: " + broken.error);
        // Nothing of the piece that holds the fault goes on.
        EXPECT_LT(checked.passed.size(), model.size());
      }
    }
  }
}

}  // namespace
