// fedata records: whatever Parse accepts, Bytes writes and Parse reads back
// with the same fixed block and texts; every field shows a value, and storing
// the value a field shows leaves it showing the same.
#include <algorithm>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "fedata/fedata.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

constexpr std::size_t kTextCountOffset = 958;

std::vector<std::string> fieldNames() {
  std::vector<std::string> names = fedata::AllFields();
  names.push_back("serial_number");
  names.push_back("car_class");
  return names;
}

// Text i as the record's layout defines it: offset i of the table that
// follows the fixed block, up to the next NUL or the end of the data; empty
// when the offset lies beyond the data or the count has no entry i.
std::string textAt(common::ByteSpan data, std::size_t index) {
  const std::size_t count = common::ByteReader(data).from(kTextCountOffset).u16le().value_or(0);
  if (index >= count) return {};
  const std::size_t offset =
      common::ByteReader(data).from(fedata::kFixedSize + 4 * index).u32le().value_or(0);
  if (offset >= data.size()) return {};
  std::size_t end = offset;
  while (end < data.size() && data[end] != 0) ++end;
  return fedata::decodeLatin1(data.subspan(offset, end - offset));
}

bool sameFixedBlock(const fedata::File& left, const fedata::File& right) {
  for (std::size_t i = 0; i < fedata::kFixedSize; ++i) {
    if (i == kTextCountOffset || i == kTextCountOffset + 1) continue;
    if (left.raw[i] != right.raw[i]) return false;
  }
  return true;
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto record = fedata::Parse(fuzz::bytes(data, size));
  // A record of the previous game has a target of its own (previous_fedata).
  if (!record || record->Previous()) return;

  for (std::size_t i = 0; i < fedata::kTextCount; ++i) {
    fuzz::require(record->texts[i] == textAt(fuzz::bytes(data, size), i), "Parse reads each text");
  }

  const common::ByteVector bytes = record->Bytes();
  const auto again = fedata::Parse(bytes);
  fuzz::require(again.has_value(), "Parse accepts what Bytes wrote");
  fuzz::require(sameFixedBlock(*record, *again), "the fixed block is kept");
  fuzz::require(
      common::ByteReader(bytes).from(kTextCountOffset).u16le().value_or(0) == fedata::kTextCount,
      "Bytes writes 41 texts");
  fuzz::require(again->texts == record->texts, "the texts are kept");
  fuzz::require(again->Bytes() == bytes, "a written record is written unchanged");

  // The scalar fields live in the fixed block alone, so they are stored in a
  // record without the (possibly long) texts.
  fedata::File fixedBlock;
  fixedBlock.raw = record->raw;
  static const std::vector<std::string> names = fieldNames();
  for (const std::string& name : names) {
    const auto shown = record->Get(name);
    fuzz::require(shown.has_value(), "every field shows a value");
    fedata::File stored = fixedBlock;
    if (!stored.Set(name, *shown)) continue;
    const auto reread = stored.Get(name);
    fuzz::require(reread && *reread == *shown, "storing what a field shows keeps what it shows");
  }

  fuzz::require(record->CarID() == record->Get("car_id"), "CarID is the car_id field");
  fuzz::require(std::to_string(record->Serial()) == record->Get("serial"), "Serial is serial");
  fuzz::require(record->ClassName() == record->Get("class"), "ClassName is the class field");
  fuzz::require(record->PoliceName() == record->Get("police"), "PoliceName is police");
  fuzz::require(record->RoofName() == record->Get("roof"), "RoofName is roof");
  fuzz::require(record->EngineLocationName() == record->Get("engine_location"),
                "EngineLocationName is engine_location");
  fuzz::require(std::to_string(record->BasePrice()) == record->Get("price"), "BasePrice is price");
  fuzz::require(record->CarName() == record->Text(2), "CarName is text 2");
}
