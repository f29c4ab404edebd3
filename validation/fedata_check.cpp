#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/byte_reader.hpp"
#include "fedata/fedata.hpp"
#include "fedata/layout.hpp"
#include "validation/car.hpp"

namespace validation {

namespace {

// The first byte behind the table of 41 offsets.
constexpr std::size_t kTextsStart = fedata::kOffsetTableOffset + 4 * fedata::kTextCount;
// The high byte of the last offset, zero for any offset below 16 MiB: an
// offset pointing here names an empty text.
constexpr std::size_t kTableLastByte = kTextsStart - 1;

bool soundText(common::ByteSpan data, std::size_t index) {
  const std::size_t entry = fedata::kOffsetTableOffset + 4 * index;
  if (entry + 4 > data.size()) return false;
  const std::size_t offset = common::ByteReader(data).from(entry).u32le().value_or(0);
  if (offset == kTableLastByte) return data[offset] == 0;
  if (offset < kTextsStart || offset >= data.size()) return false;
  const common::ByteSpan text = data.subspan(offset);
  return std::ranges::find(text, std::uint8_t{0}) != text.end();
}

}  // namespace

bool isFedata(std::string_view name) {
  constexpr std::string_view kPrefix = "fedata.";
  if (!name.starts_with(kPrefix)) return false;
  return std::ranges::find(fedata::Languages, name.substr(kPrefix.size())) !=
         fedata::Languages.end();
}

// Stricter than fedata::Parse, which reads a text that lies beyond the data
// as empty: the game needs every text inside the record.
common::Status checkFedata(common::ByteSpan data) {
  if (auto parsed = fedata::Parse(data); !parsed) return std::unexpected(parsed.error());
  const std::uint16_t count =
      common::ByteReader(data).from(fedata::kTextCountOffset).u16le().value_or(0);
  if (count != fedata::kTextCount) {
    return common::failf("ZELK fedata needs {} strings; got {}", fedata::kTextCount, count);
  }
  for (std::size_t index = 0; index < fedata::kTextCount; ++index) {
    if (!soundText(data, index)) {
      return common::failf("fedata string {} has an invalid offset or lacks a NUL terminator",
                           index);
    }
  }
  return {};
}

}  // namespace validation
