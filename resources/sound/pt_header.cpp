// "PT" headers: "PT", 0, 0, then items each led by a key byte. 0xFD opens an
// audio property block for the current stream, 0xFE starts an alternate stream
// of the same slot, 0xFF ends the header; any other key is a property of a
// length byte and up to four big-endian value bytes. Properties outside an
// audio block are skipped; 0x8A is the last property of its block.
#include <fmt/format.h>

#include <algorithm>

#include "common/byte_reader.hpp"
#include "resources/sound/bnk.hpp"

namespace resources {

namespace {

constexpr std::uint8_t kUnsupported = 0xFC;
constexpr std::uint8_t kAudioBlock = 0xFD;
constexpr std::uint8_t kAlternateStream = 0xFE;
constexpr std::uint8_t kEnd = 0xFF;
constexpr std::uint8_t kLastAudioProperty = 0x8A;
constexpr std::size_t kMaxStreams = 16;
constexpr std::size_t kMaxValueWidth = 4;

// A reader over the data up to end (or the data's end) with its cursor at
// start; an error when start lies outside those bytes.
common::Result<common::ByteReader> readerAt(common::ByteSpan data, std::int64_t start,
                                            std::int64_t end) {
  const auto limit = std::min(end, static_cast<std::int64_t>(data.size()));
  if (start < 0 || start > limit) return common::fail("outside the data");
  auto reader = common::ByteReader(data).sub(0, static_cast<std::size_t>(limit));
  if (!reader) return reader;
  if (auto at = reader->seek(static_cast<std::size_t>(start)); !at) {
    return std::unexpected(at.error());
  }
  return reader;
}

}  // namespace

ptValue streamProperty(const audioStream& stream, std::uint8_t key) {
  if (const auto found = stream.fields.find(key); found != stream.fields.end()) {
    return found->second;
  }
  switch (key) {
    case kPTChannels:
      return {.value = 1};
    case kPTSampleRate:
      return {.value = 22050};
    case kPTBytesPerSample:
      return {.value = 2};
    default:
      return {};
  }
}

common::Result<ptHeader> parsePTHeader(common::ByteSpan data, std::int64_t start, std::int64_t end,
                                       std::string_view name) {
  auto header = readerAt(data, start, end);
  const auto magic = header ? header->bytes(4) : common::fail("");
  if (!magic || common::asText(*magic) != std::string_view("PT\0\0", 4)) {
    return common::failf("{}: expected PT audio header", name);
  }
  common::ByteReader& reader = *header;
  std::vector<audioStream> streams(1, audioStream{.name = std::string(name), .fields = {}});
  bool audio = false;
  while (!reader.atEnd()) {
    const std::uint8_t key = reader.u8().value_or(0);
    if (key == kUnsupported) return common::fail("unsupported PT command 0xfc");
    if (key == kAudioBlock) {
      audio = true;
    } else if (key == kAlternateStream) {
      if (streams.size() == kMaxStreams) return common::fail("too many alternate audio streams");
      streams.push_back({.name = fmt::format("{}_alt{}", name, streams.size()), .fields = {}});
      audio = false;
    } else if (key == kEnd) {
      return ptHeader{.streams = std::move(streams),
                      .end = static_cast<std::int64_t>(reader.position())};
    } else {
      const auto width = reader.u8();
      if (!width) return common::fail("truncated PT property");
      const auto position = static_cast<std::int64_t>(reader.position());
      const auto bytes = reader.bytes(*width);
      if (*width > kMaxValueWidth || !bytes)
        return common::failf("invalid PT property length {}", *width);
      std::int64_t value = 0;
      for (const std::uint8_t byte : *bytes) value = (value << 8) | byte;
      if (audio) {
        streams.back().fields[key] = {
            .value = value, .position = position, .width = static_cast<std::int64_t>(*width)};
        if (key == kLastAudioProperty) audio = false;
      }
    }
  }
  return common::fail("unterminated PT header");
}

common::Result<std::vector<audioStream>> parsePT(common::ByteSpan data, std::int64_t start,
                                                 std::int64_t end, std::string_view name) {
  auto header = parsePTHeader(data, start, end, name);
  if (!header) return std::unexpected(header.error());
  return std::move(header->streams);
}

}  // namespace resources
