// Previous-game fedata records: whatever Parse accepts as one is kept byte for
// byte, shows every field it holds, refuses changes, and reads each of its 40
// texts from its offset to the next NUL, past the header and inside the data.
#include <algorithm>
#include <string>

#include "common/byte_reader.hpp"
#include "fedata/fedata.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

// Each entry is a 4-byte little-endian offset, and 40 of them from 0x2F end at 0x2F + 160 = 0xCF,
// exactly where the header ends.
constexpr std::size_t kOffsetTable = 0x2F;
constexpr std::size_t kHeaderSize = 0xCF;
constexpr std::size_t kTextCount = 40;
constexpr std::size_t kDynamicStability = 17;

bool textReadsFromItsOffset(common::ByteSpan data, const fedata::File& record, std::size_t index) {
  // A failed read becomes 0, which lies below kHeaderSize and so fails the next check.
  const std::size_t offset =
      common::ByteReader(data).from(kOffsetTable + 4 * index).u32le().value_or(0);
  if (offset < kHeaderSize || offset >= data.size()) return false;
  std::size_t end = offset;
  while (end < data.size() && data[end] != 0) ++end;
  // Reaching the end of the data means that no NUL closed the text, which counts as a failure.
  if (end == data.size()) return false;
  // The old table has no entry for slot 17, so later texts move up by one: 16 stays 16, 17 becomes
  // 18 and 39 becomes 40.
  const std::size_t zelk = index < kDynamicStability ? index : index + 1;
  return record.texts[zelk] == fedata::decodeLatin1(data.subspan(offset, end - offset));
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto record = fedata::Parse(input);
  if (!record || !record->Previous()) return;

  fuzz::require(size >= kHeaderSize, "a previous-game record holds its whole header");
  for (std::size_t i = 0; i < kTextCount; ++i) {
    fuzz::require(textReadsFromItsOffset(input, *record, i), "each text reads from its offset");
  }
  fuzz::require(record->texts[kDynamicStability].empty(), "dynamic_stability stays empty");
  const common::ByteVector bytes = record->Bytes();
  // The sizes are compared first, which keeps std::equal from reading past the end of data.
  fuzz::require(
      common::ByteSpan(bytes).size() == size && std::equal(bytes.begin(), bytes.end(), data),
      "the record is kept byte for byte");

  for (const std::string& name : record->Fields()) {
    const auto shown = record->Get(name);
    fuzz::require(shown.has_value(), "every field it holds shows a value");
    fedata::File copy = *record;
    // The value written is the one just shown, so even a change that alters nothing must be
    // refused.
    fuzz::require(!copy.Set(name, *shown).has_value(), "a previous-game record refuses changes");
  }
  fuzz::require(!record->Get("bonus").has_value(), "a field it lacks is not shown");
  fuzz::require(record->CarID() == record->Get("car_id"), "CarID is the car_id field");
  // The number is compared as plain decimal text, so a serial of 7 must show as "7", without
  // padding.
  fuzz::require(std::to_string(record->Serial()) == record->Get("serial"), "Serial is serial");
  fuzz::require(record->ClassName() == record->Get("class"), "ClassName is the class field");
}
