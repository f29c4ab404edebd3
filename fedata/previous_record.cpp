// Reading a record of the previous game of the series into a File.
#include <algorithm>

#include "common/byte_reader.hpp"
#include "fedata/fedata.hpp"
#include "fedata/previous_layout.hpp"
#include "fedata/previous_record.hpp"

namespace fedata {

namespace {

// Takes the ZELK index, not the position in the old offset table; past tires the two differ by
// one.
std::string_view textName(std::size_t zelkIndex) {
  return textFields[zelkIndex].Name;
}

// The NUL-terminated text at offset, which must lie past the header and inside data.
common::Result<std::string> readPreviousText(common::ByteSpan data, std::size_t zelkIndex,
                                             std::uint32_t offset) {
  // Offsets count from the start of the record, so 0xCF is the lowest one accepted.
  if (offset < kPreviousHeaderSize) {
    return common::failf(
        "fedata: text {} at offset 0x{:X} points inside the header (texts start at 0x{:X})",
        textName(zelkIndex), offset, kPreviousHeaderSize);
  }
  // Must come before subspan, whose offset may not exceed the size of the data.
  if (offset >= data.size()) {
    return common::failf(
        "fedata: text {} at offset 0x{:X} is past the end of the record ({} bytes)",
        textName(zelkIndex), offset, data.size());
  }
  const common::ByteSpan rest = data.subspan(offset);
  const auto end = std::ranges::find(rest, std::uint8_t{0});
  if (end == rest.end()) {
    return common::failf("fedata: text {} at offset 0x{:X} has no terminating NUL",
                         textName(zelkIndex), offset);
  }
  // The NUL is left out, so an offset that points straight at one gives an empty text.
  return decodeLatin1(rest.first(static_cast<std::size_t>(end - rest.begin())));
}

}  // namespace

bool isPreviousRecord(common::ByteSpan data) {
  // The empty test has to come first, since data[0] needs a byte to read. Data too short for the
  // mark reads as 0, which is not 9, and so is no previous-game record.
  if (data.empty() || data[0] == kMagic) return false;
  return common::ByteReader(data).from(kPreviousMarkOffset).u16le().value_or(0) == kPreviousMark;
}

common::Result<File> parsePrevious(common::ByteSpan data) {
  // This check is what allows the table reads below to be dereferenced untested: 0x2F + 4 * 40 is
  // 0xCF, the size required here.
  if (data.size() < kPreviousHeaderSize) {
    return common::failf("fedata: previous-game record of {} bytes is too small (need at least {})",
                         data.size(), kPreviousHeaderSize);
  }
  // The subspan runs to the end of data, so a failed search ends at data.end().
  if (std::ranges::find(data.subspan(kPreviousHeaderSize), std::uint8_t{0}) == data.end()) {
    return common::fail("fedata: previous-game record holds no NUL, so none of its texts ends");
  }
  File record;
  record.Origin = Game::Previous;
  common::ByteReader offsets = common::ByteReader(data).from(kPreviousOffsetTableOffset);
  // Each read moves the reader to the next offset, so the loop must follow the table's order.
  // Table entry 16 goes to text 16, entry 17 to 18 and entry 39 to 40.
  for (std::size_t index = 0; index < kPreviousTextCount; ++index) {
    const std::size_t zelkIndex = zelkTextIndex(index);
    auto text = readPreviousText(data, zelkIndex, *offsets.u32le());
    // One unreadable text fails the whole record; no partly filled File is returned.
    if (!text) return std::unexpected(text.error());
    record.texts[zelkIndex] = std::move(*text);
  }
  // The complete input is kept, since previousWord and previousByte read from it and File::Bytes
  // returns it unchanged.
  record.previousBytes.assign(data.begin(), data.end());
  return record;
}

std::uint16_t previousWord(const File& record, std::size_t offset) {
  return common::ByteReader(record.previousBytes).from(offset).u16le().value_or(0);
}

std::uint8_t previousByte(const File& record, std::size_t offset) {
  return common::ByteReader(record.previousBytes).from(offset).u8().value_or(0);
}

}  // namespace fedata
