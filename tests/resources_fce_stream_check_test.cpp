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
#include "tests/support/model_faults.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"

namespace {

using namespace testing_support;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::size_t tableStart(const std::string& data, std::size_t field) {
  return 0x2038 + common::ByteReader(bytesOf(data)).from(field).u32le().value_or(0);
}

void setFloat(std::string& data, std::size_t offset, float value) {
  data.replace(offset, 4, f32(value));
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

TEST(FceStreamCheck, StopsABrokenModelWhereverItsPiecesAreCut) {
  Model separate = carModel();
  separate.sharedUndamaged = false;
  std::vector<BrokenModel> cases = {
      {"nothing changed", [](std::string&) {}, ""},
      {"an infinite undamaged vertex",
       [](std::string& d) { setFloat(d, tableStart(d, 0x2C) + 8, kInfinity); },
       "invalid undamaged vector table at header offset 0x2c"},
  };
  for (BrokenModel& shared : brokenGeometry()) cases.push_back(std::move(shared));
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
