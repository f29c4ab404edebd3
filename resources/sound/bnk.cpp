// "BNKl" sound banks: a 20-byte header (magic, version 4, slot count, pool
// offset and size), a directory of slots each holding the distance from
// itself to its PT header, the PT headers, and the pool of sample data. Each
// sample stream's data becomes a section: PCM samples a "wav" section that may
// change length, EA ADPCM samples a "raw" one. The data offsets and sample
// counts in the PT headers become big-endian fixups; a looped sample's WAV
// file carries its loop (see bnk_loops.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "common/byte_reader.hpp"
#include "resources/project/project.hpp"
#include "resources/sound/bnk.hpp"

namespace resources {

namespace {

constexpr std::uint64_t kHeaderSize = 20;
constexpr std::uint16_t kVersion = 4;
constexpr std::int64_t kPCM = 0;
constexpr std::int64_t kEAADPCM = 7;
constexpr std::int64_t kMaxRate = 384000;

struct bankHeader {
  std::uint64_t slots = 0;
  std::uint64_t pool = 0;
  std::uint64_t poolSize = 0;
};

// The streams of one PT header, read once however many slots name it.
using slotHeader = std::vector<audioStream>;

// The PT headers in slot order, and where the last header that runs into the
// pool ends (the pool offset when none does).
struct slotHeaders {
  std::vector<slotHeader> headers;
  std::uint64_t end = 0;
};

common::Result<bankHeader> readBankHeader(common::ByteSpan data) {
  common::ByteReader reader(data);
  const auto magic = reader.bytes(4);
  const auto version = reader.u16le();
  if (!magic || common::asText(*magic) != "BNKl" || version != kVersion ||
      data.size() < kHeaderSize) {
    return common::fail("expected little-endian BNKl version 4");
  }
  const std::uint64_t length = data.size();
  const bankHeader header{.slots = reader.u16le().value_or(0),
                          .pool = reader.u32le().value_or(0),
                          .poolSize = reader.u32le().value_or(0)};
  if (header.slots > (length - kHeaderSize) / 4 || header.pool < kHeaderSize + 4 * header.slots ||
      header.pool > length || header.poolSize > length - header.pool) {
    return common::fail("BNK directory or data pool outside file");
  }
  return header;
}

// Whether the bytes from a PT header's end to target are the zero bytes that
// bring it to the next 4-byte boundary (none when it ends on one).
bool paddedTo(common::ByteSpan data, std::int64_t end, std::int64_t target) {
  if (target < end || target != (end + 3) / 4 * 4) return false;
  const auto pad =
      data.subspan(static_cast<std::size_t>(end), static_cast<std::size_t>(target - end));
  return std::ranges::all_of(pad, [](std::uint8_t byte) { return byte == 0; });
}

// The PT header of a slot. Community tools write banks whose last PT header
// runs into the pool: they laid out the pool before they inserted that header
// and the zero bytes that bring it to a 4-byte boundary, so the file is longer
// than pool offset + pool size by exactly those bytes. Such a header is read as
// far as it goes, its pad bytes kept with it; any other that does not end
// before the pool is refused as before.
common::Result<ptHeader> readSlotHeader(common::ByteSpan data, const bankHeader& header,
                                        std::uint64_t position, std::string_view name) {
  const auto start = static_cast<std::int64_t>(position);
  auto inHeaders = parsePTHeader(data, start, static_cast<std::int64_t>(header.pool), name);
  const std::uint64_t behindPool = data.size() - header.pool - header.poolSize;
  if (inHeaders || behindPool == 0) return inHeaders;
  const auto insertedEnd = static_cast<std::int64_t>(position + behindPool);
  auto runningIn = parsePTHeader(data, start, insertedEnd, name);
  if (!runningIn || !paddedTo(data, runningIn->end, insertedEnd)) return inHeaders;
  runningIn->end = insertedEnd;
  return runningIn;
}

// The PT headers in slot order, each once: slots naming a header that an
// earlier slot named add nothing to the bank's sections or fixups.
common::Result<slotHeaders> readSlotHeaders(common::ByteSpan data, const bankHeader& header) {
  const std::uint64_t directoryEnd = kHeaderSize + 4 * header.slots;
  common::ByteReader directory(data);
  (void)directory.seek(kHeaderSize);
  slotHeaders read{.headers = {}, .end = header.pool};
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < header.slots; ++i) {
    const std::uint64_t slot = kHeaderSize + 4 * i;
    const std::uint32_t distance = directory.u32le().value_or(0);
    if (distance == 0) continue;
    const std::uint64_t position = slot + distance;
    if (position < directoryEnd || position >= header.pool) {
      return common::failf("BNK stream {} header points outside header pool", i);
    }
    if (!seen.insert(position).second) continue;
    auto pt = readSlotHeader(data, header, position, fmt::format("sample_{:03d}", i));
    if (!pt) return std::unexpected(pt.error());
    read.end = std::max(read.end, static_cast<std::uint64_t>(pt->end));
    read.headers.push_back(std::move(pt->streams));
  }
  return read;
}

// What a stream's header states, with defaults for what it leaves out.
struct streamFormat {
  ptValue offset;
  ptValue count;
  ptValue loopStart;
  ptValue loopEnd;
  std::int64_t channels = 0;
  std::int64_t codec = 0;
  std::int64_t rate = 0;
  std::int64_t bytesPerSample = 0;

  explicit streamFormat(const audioStream& stream)
      : offset(streamProperty(stream, kPTDataOffset)),
        count(streamProperty(stream, kPTSampleCount)),
        loopStart(streamProperty(stream, kPTLoopStart)),
        loopEnd(streamProperty(stream, kPTLoopEnd)),
        channels(streamProperty(stream, kPTChannels).value),
        codec(streamProperty(stream, kPTCodec).value),
        rate(streamProperty(stream, kPTSampleRate).value),
        bytesPerSample(streamProperty(stream, kPTBytesPerSample).value) {}

  bool hasData() const { return offset.value != 0 || count.value != 0; }
  std::int64_t frameSize() const { return channels * bytesPerSample; }
};

// The sections and fixups of the streams, gathered stream by stream.
class bankSections {
 public:
  bankSections(std::int64_t length, std::vector<std::int64_t> dataOffsets)
      : length_(length), dataOffsets_(std::move(dataOffsets)) {}

  common::Status add(const audioStream& stream) {
    const streamFormat format(stream);
    if (!format.hasData()) return {};
    if ((format.channels != 1 && format.channels != 2) ||
        (format.bytesPerSample != 1 && format.bytesPerSample != 2) || format.rate < 1 ||
        format.rate > kMaxRate) {
      return common::failf("{}: unsupported channel count, sample depth or rate", stream.name);
    }
    // The game's own banks end some loops one past the last sample.
    if (format.loopStart.value > format.count.value || format.loopEnd.value > format.count.value) {
      return common::failf("{}: loop lies outside audio samples", stream.name);
    }
    auto data = dataSection(stream.name, format);
    if (!data) return std::unexpected(data.error());
    if (const auto loop = streamLoop(stream); loop && data->Audio) {
      data->Footer = encodeSampleChunk(*data->Audio, *loop);
    }
    if (auto kept = keep(std::move(*data)); !kept) return kept;
    addFixups(format);
    return {};
  }

  std::vector<section> sections;
  std::vector<fixup> fixups;

 private:
  // From the data offset to the next greater data offset or the end.
  std::int64_t span(std::int64_t offset) const {
    const auto next = std::ranges::upper_bound(dataOffsets_, offset);
    return next == dataOffsets_.end() ? 0 : *next - offset;
  }

  common::Result<section> dataSection(const std::string& name, const streamFormat& format) const {
    section s;
    s.Offset = format.offset.value;
    if (format.codec != kPCM) {
      if (format.codec != kEAADPCM) {
        return common::failf("{}: unsupported BNK audio codec 0x{:x}", name, format.codec);
      }
      s.Size = span(s.Offset);
      if (format.count.value > 0 && s.Size == 0) {
        return common::failf("{}: empty EA ADPCM payload", name);
      }
      s.File = name + ".bin";
      s.Encoding = "raw";
      return s;
    }
    // At most 2^32 - 1 frames of 4 bytes: no overflow.
    s.Size = format.count.value * format.frameSize();
    if (s.Size > length_ - s.Offset || s.Size > span(s.Offset)) {
      return common::failf("{}: truncated PCM samples", name);
    }
    s.File = name + ".wav";
    s.Encoding = "wav";
    s.Audio =
        pcm{.Channels = format.channels, .Bits = format.bytesPerSample * 8, .Rate = format.rate};
    return s;
  }

  // Streams that share their data share one section, which must suit them all.
  common::Status keep(section s) {
    if (const auto earlier = made_.find(s.Offset); earlier != made_.end()) {
      if (earlier->second.Size != s.Size || earlier->second.Encoding != s.Encoding ||
          earlier->second.Audio != s.Audio) {
        return common::fail("aliased BNK streams have incompatible formats");
      }
      return {};
    }
    made_.emplace(s.Offset, s);
    if (s.Size > 0) sections.push_back(std::move(s));
    return {};
  }

  void addFixups(const streamFormat& format) {
    const std::int64_t target = format.offset.value;
    fixups.push_back(valueFixup(format.offset, target, 0));
    if (format.codec != kPCM || format.count.value == 0) return;
    fixups.push_back(valueFixup(format.count, target, format.frameSize()));
  }

  static fixup valueFixup(const ptValue& value, std::int64_t target, std::int64_t divisor) {
    return {.Position = value.position,
            .Width = value.width,
            .Endian = "big",
            .Target = target,
            .Divisor = divisor};
  }

  std::int64_t length_;
  std::vector<std::int64_t> dataOffsets_;
  std::map<std::int64_t, section> made_;
};

// The data offsets of every stream that has data, each inside the pool, sorted
// together with the data length.
common::Result<std::vector<std::int64_t>> dataOffsets(const std::vector<slotHeader>& headers,
                                                      const bankHeader& header,
                                                      std::int64_t length) {
  std::vector<std::int64_t> offsets;
  for (const slotHeader& slot : headers) {
    for (const audioStream& stream : slot) {
      const streamFormat format(stream);
      if (!format.hasData()) continue;
      if (format.offset.value < static_cast<std::int64_t>(header.pool) ||
          format.offset.value > length) {
        return common::failf("{}: audio data points outside pool", stream.name);
      }
      offsets.push_back(format.offset.value);
    }
  }
  offsets.push_back(length);
  std::ranges::sort(offsets);
  const auto repeated = std::ranges::unique(offsets);
  offsets.erase(repeated.begin(), repeated.end());
  return offsets;
}

// The bytes of a PT header that runs into the pool, kept with the sample that
// begins at the pool offset (whose file holds them as the game reads them), so
// that packing can put them back in front of a pool that moves.
common::Status keepHeaderInPool(std::vector<section>& sections, common::ByteSpan data,
                                std::uint64_t pool, std::uint64_t end) {
  if (end == pool) return {};
  const auto first = std::ranges::find(sections, static_cast<std::int64_t>(pool), &section::Offset);
  if (first == sections.end()) return common::fail("BNK PT header runs into the data pool");
  const auto inPool = common::ByteReader(data).sub(pool, end - pool);
  if (!inPool) return std::unexpected(inPool.error());
  first->Header.assign(inPool->span().begin(), inPool->span().end());
  return {};
}

}  // namespace

common::Result<poolMove> clearBankPool(common::ByteVector& out, std::span<const section> sections,
                                       bool resized) {
  const auto first = std::ranges::find_if(sections, [](const section& s) {
    return s.File.starts_with("sample_") && !s.Header.empty();
  });
  if (first == sections.end()) return poolMove{};
  // The sections in front of the pool cannot change size, so the first sample
  // is where it was.
  const auto at = static_cast<std::size_t>(first->Offset);
  const common::ByteSpan inPool = first->Header;
  const auto written = common::ByteReader(out).sub(at, inPool.size());
  if (!resized && written && std::ranges::equal(written->span(), inPool)) return poolMove{};
  if (at < kHeaderSize || at > out.size())
    return common::fail("rebuilt BNK pool lies outside file");

  common::ByteVector moved(inPool.begin(), inPool.end());
  moved.resize((moved.size() + 3) / 4 * 4, 0);
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
  common::writeLittleEndian32(&out[8], static_cast<std::uint32_t>(at + moved.size()));
  return poolMove{.from = static_cast<std::int64_t>(at),
                  .by = static_cast<std::int64_t>(moved.size())};
}

common::Status project::parseBNK(common::ByteSpan data) {
  const auto header = readBankHeader(data);
  if (!header) return std::unexpected(header.error());
  const auto read = readSlotHeaders(data, *header);
  if (!read) return std::unexpected(read.error());
  const auto length = static_cast<std::int64_t>(data.size());
  auto offsets = dataOffsets(read->headers, *header, length);
  if (!offsets) return std::unexpected(offsets.error());

  bankSections bank(length, std::move(*offsets));
  for (const slotHeader& slot : read->headers) {
    for (const audioStream& stream : slot) {
      if (auto added = bank.add(stream); !added) return added;
    }
  }
  if (auto kept = keepHeaderInPool(bank.sections, data, header->pool, read->end); !kept) {
    return kept;
  }
  std::ranges::move(bank.sections, std::back_inserter(Sections));
  std::ranges::move(bank.fixups, std::back_inserter(Fixups));
  return {};
}

common::Result<std::vector<audioStream>> slotStreams(common::ByteSpan data) {
  const auto header = readBankHeader(data);
  if (!header) return std::unexpected(header.error());
  const auto read = readSlotHeaders(data, *header);
  if (!read) return std::unexpected(read.error());
  std::vector<audioStream> streams;
  for (const slotHeader& slot : read->headers) std::ranges::copy(slot, std::back_inserter(streams));
  return streams;
}

common::Result<std::vector<audioStream>> bankStreams(common::ByteSpan data) {
  project checked;
  if (auto parsed = checked.parseBNK(data); !parsed) return std::unexpected(parsed.error());
  return slotStreams(data);
}

}  // namespace resources
