// "PT" headers: "PT", 0, 0, then items each led by a key byte. 0xFD opens an
// audio property block for the current stream, 0xFE starts an alternate stream
// of the same slot, 0xFF ends the header; any other key is a property of a
// length byte and up to four big-endian value bytes. Properties outside an
// audio block are skipped; 0x8A is the last property of its block.
#include <fmt/format.h>

#include <algorithm>

#include "resources/bnk.hpp"

namespace resources {

namespace {

constexpr std::uint8_t kUnsupported = 0xFC;
constexpr std::uint8_t kAudioBlock = 0xFD;
constexpr std::uint8_t kAlternateStream = 0xFE;
constexpr std::uint8_t kEnd = 0xFF;
constexpr std::uint8_t kLastAudioProperty = 0x8A;
constexpr std::size_t kMaxStreams = 16;
constexpr std::size_t kMaxValueWidth = 4;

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

common::Result<std::vector<audioStream>> parsePT(common::ByteSpan data, std::int64_t start,
                                                 std::int64_t end, std::string_view name) {
  const auto limit = std::min(end, static_cast<std::int64_t>(data.size()));
  if (start < 0 || limit < 4 || start > limit - 4 ||
      common::asText(data.subspan(static_cast<std::size_t>(start), 4)) !=
          std::string_view("PT\0\0", 4)) {
    return common::failf("{}: expected PT audio header", name);
  }
  std::vector<audioStream> streams(1, audioStream{.name = std::string(name), .fields = {}});
  bool audio = false;
  auto at = static_cast<std::size_t>(start) + 4;
  const auto stop = static_cast<std::size_t>(limit);
  while (at < stop) {
    const std::uint8_t key = data[at++];
    if (key == kUnsupported) return common::fail("unsupported PT command 0xfc");
    if (key == kAudioBlock) {
      audio = true;
    } else if (key == kAlternateStream) {
      if (streams.size() == kMaxStreams) return common::fail("too many alternate audio streams");
      streams.push_back({.name = fmt::format("{}_alt{}", name, streams.size()), .fields = {}});
      audio = false;
    } else if (key == kEnd) {
      return streams;
    } else {
      if (at == stop) return common::fail("truncated PT property");
      const std::size_t width = data[at++];
      if (width > kMaxValueWidth || width > stop - at) {
        return common::failf("invalid PT property length {}", width);
      }
      std::int64_t value = 0;
      for (std::size_t i = 0; i < width; ++i) value = (value << 8) | data[at + i];
      if (audio) {
        streams.back().fields[key] = {.value = value,
                                      .position = static_cast<std::int64_t>(at),
                                      .width = static_cast<std::int64_t>(width)};
        if (key == kLastAudioProperty) audio = false;
      }
      at += width;
    }
  }
  return common::fail("unterminated PT header");
}

}  // namespace resources
