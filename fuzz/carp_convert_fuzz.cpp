// Converting the previous game's performance data: whatever converts reads as
// ZELK's, with a torque curve of ZELK's length, understeer gradient and every
// other field as it was; what does not convert fails with a message.
#include <algorithm>

#include "fuzz/fuzz_target.hpp"
#include "resources/performance/carp.hpp"
#include "resources/performance/carp_convert.hpp"

namespace {

namespace carp = resources::carp;

// A last line without its end gains one when understeer gradient comes after it.
bool sameLines(const carp::Field& old, const carp::Field& kept) {
  return old.Index == kept.Index && old.Label == kept.Label && old.LabelEnd == kept.LabelEnd &&
         old.Value == kept.Value && (old.ValueEnd == kept.ValueEnd || old.ValueEnd.empty());
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto converted = carp::convertPrevious(fuzz::bytes(data, size));
  if (!converted) {
    fuzz::require(!converted.error().message.empty(), "a refusal says why");
    return;
  }
  const auto old = carp::Parse(fuzz::bytes(data, size));
  fuzz::require(old && old->game == carp::Game::previous, "only the previous game's converts");
  const auto file = carp::Parse(converted->bytes);
  fuzz::require(file && file->game == carp::Game::zelk, "the converted text reads as ZELK's");
  const carp::Field* torque = file->at(10);
  fuzz::require(torque != nullptr && carp::splitValues(torque->Value).Items.size() == 21,
                "the torque curve holds ZELK's 21 values");
  fuzz::require(file->Get("understeer_gradient") == "1.000000", "understeer gradient is added");
  std::vector<carp::Field> kept;
  for (const carp::Field& field : file->Fields) {
    if (field.Index != 10 && field.Index != 80) kept.push_back(field);
  }
  std::vector<carp::Field> before;
  for (const carp::Field& field : old->Fields) {
    if (field.Index != 10) before.push_back(field);
  }
  fuzz::require(std::ranges::equal(before, kept, sameLines), "every other field is kept");
}
