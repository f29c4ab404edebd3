#include <algorithm>

#include "common/byte_reader.hpp"
#include "common/byte_writer.hpp"
#include "fedata/fedata.hpp"
#include "fedata/layout.hpp"
#include "fedata/previous_record.hpp"

namespace fedata {

namespace {

// No real record comes near this many texts; a larger count means the bytes are not a record.
constexpr std::size_t kMaxTextEntries = 4096;
constexpr std::size_t kOffsetSize = 4;

// The text from offset to the next NUL or the end of the data; empty when the
// offset points past the data.
std::string readText(common::ByteSpan data, std::uint32_t offset) {
  if (offset >= data.size()) return {};
  const common::ByteSpan rest = data.subspan(offset);
  const auto end = std::ranges::find(rest, std::uint8_t{0});
  return decodeLatin1(rest.first(static_cast<std::size_t>(end - rest.begin())));
}

}  // namespace

common::Result<File> Parse(common::ByteSpan data) {
  if (isPreviousRecord(data)) return parsePrevious(data);
  if (data.size() < kFixedSize) {
    return common::failf("fedata: file of {} bytes is too small (need at least {})", data.size(),
                         kFixedSize);
  }
  if (data[0] != kMagic) {
    return common::failf("fedata: bad magic 0x{:02X}, expected 0x{:02X} (ZELK)", data[0], kMagic);
  }
  File record;
  std::ranges::copy(data.first(kFixedSize), record.raw.begin());

  const common::ByteReader reader(data);
  const std::size_t count = *reader.sub(kTextCountOffset, 2)->u16le();
  if (count > kMaxTextEntries)
    return common::failf("fedata: implausible string entry count {}", count);
  auto offsets = reader.sub(kOffsetTableOffset, kOffsetSize * count);
  if (!offsets) return common::failf("fedata: truncated string offset table ({} entries)", count);
  // Entries beyond the known texts are ignored; texts without an entry stay empty.
  const std::size_t known = std::min(count, kTextCount);
  for (std::size_t index = 0; index < known; ++index) {
    record.texts[index] = readText(data, *offsets->u32le());
  }
  return record;
}

// Every text gets a string of its own, in index order right after the offset
// table; the layout of the parsed input is not kept.
// A previous-game record is read-only and comes back as it was read.
common::ByteVector File::Bytes() const {
  if (Previous()) return previousBytes;
  // A text never takes more bytes in Latin-1 than in UTF-8. The texts are
  // written straight into the one buffer: all 41 of them may be as long as
  // the record they were read from.
  std::size_t capacity = kOffsetTableOffset + kOffsetSize * kTextCount + kTextCount;
  for (const std::string& text : texts) capacity += text.size();
  common::ByteWriter out(capacity);
  const common::ByteSpan fixed(raw);
  out.bytes(fixed.first(kTextCountOffset));
  out.u16le(kTextCount);
  out.bytes(fixed.subspan(kTextCountOffset + 2));
  std::vector<common::ByteWriter::Slot<4>> offsets;
  offsets.reserve(kTextCount);
  for (std::size_t index = 0; index < kTextCount; ++index) offsets.push_back(out.reserve<4>());
  for (std::size_t index = 0; index < kTextCount; ++index) {
    out.patchU32le(offsets[index], static_cast<std::uint32_t>(out.size()));
    appendLatin1(out, texts[index]);
    out.u8(0);
  }
  return out.take();
}

std::string File::Text(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= kTextCount) return {};
  return texts[static_cast<std::size_t>(index)];
}

File New() {
  File record;
  record.raw[0] = kMagic;
  record.raw[kTemplateByteOffset] = kTemplateByteValue;
  common::writeLittleEndian16(record.raw.data() + kTextCountOffset, kTextCount);
  return record;
}

}  // namespace fedata
