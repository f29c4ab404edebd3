// Converting previous-game fedata records: whatever converts is a ZELK record
// that reads back with every text of the old record in its place, and what
// does not convert fails with a message.
#include "fedata/fedata.hpp"
#include "fedata/previous_convert.hpp"
#include "fuzz/fuzz_target.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto converted = fedata::convertPreviousRecord(input);
  const auto old = fedata::Parse(input);
  if (!converted) {
    fuzz::require(!converted.error().message.empty(), "a refusal says why");
    fuzz::require(!old || !old->Previous(), "every readable previous-game record converts");
    return;
  }
  fuzz::require(old && old->Previous(), "only previous-game records convert");
  const auto record = fedata::Parse(converted->bytes);
  fuzz::require(record.has_value(), "the converted record reads");
  fuzz::require(!record->Previous(), "the converted record is ZELK's");
  fuzz::require(record->Bytes() == converted->bytes, "the converted record is as Bytes writes it");
  fuzz::require(record->texts == old->texts, "every text comes over in its place");
  fuzz::require(record->CarID() == old->CarID(), "the car ID comes over");
  fuzz::require(record->Serial() == old->Serial(), "the serial comes over");
  fuzz::require(record->CarClass() <= 3, "the class is one of ZELK's");
  fuzz::require(converted->report.dropped.size() >= 1, "the bytes of unknown meaning are reported");
}
