// RIFF/WAVE files of integer PCM samples. Audio editors write further chunks
// (LIST, fact, cue, ...) before or after the samples, and every chunk of odd
// size is followed by a pad byte that its size does not count. A looped sample
// carries its loop in a "smpl" chunk, where sample editors show and change it.
#include "resources/sound/wav.hpp"

#include <cstdint>
#include <optional>

#include "common/byte_reader.hpp"
#include "common/byte_writer.hpp"

#include <fmt/format.h>

namespace resources {

namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::uint32_t kFmtSize = 16;
constexpr std::uint16_t kIntegerPCM = 1;
constexpr std::uint32_t kMaxRate = 384000;
// The "smpl" body: nine 32-bit numbers, the last two the loop count and the
// size of sampler data behind the loops, then 24 bytes per loop (cue point,
// type, start, end, fraction, play count).
constexpr std::uint32_t kSampleHeaderSize = 36;
constexpr std::uint32_t kSampleLoopSize = 24;
constexpr std::uint32_t kUnityNote = 60;
constexpr std::uint32_t kForwardLoop = 0;

constexpr std::uint16_t kFloatPCM = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
// The sub-format's first two bytes, which hold its format tag, behind the
// basic 16 bytes, the extension size, valid bits and channel mask.
constexpr std::size_t kExtensibleSubFormat = 24;
constexpr std::uint32_t kMinRecordingRate = 11025;
constexpr std::uint32_t kMaxRecordingRate = 96000;

template <typename Format>
std::uint64_t frameSize(const Format& format) {
  return static_cast<std::uint64_t>(format.Channels * format.Bits / 8);
}

// The format of one "fmt " chunk.
common::Result<pcm> readFormat(common::ByteSpan chunk) {
  common::ByteReader reader(chunk);
  if (chunk.size() < kFmtSize || *reader.u16le() != kIntegerPCM) {
    return common::fail("WAV must use integer PCM");
  }
  const std::uint16_t channels = *reader.u16le();
  const std::uint32_t rate = *reader.u32le();
  const std::uint32_t byteRate = *reader.u32le();
  const std::uint16_t blockAlign = *reader.u16le();
  const std::uint16_t bits = *reader.u16le();
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1 ||
      rate > kMaxRate) {
    return common::fail("unsupported PCM WAV format");
  }
  const pcm format{.Channels = channels, .Bits = bits, .Rate = rate};
  if (blockAlign != frameSize(format) || byteRate != rate * frameSize(format)) {
    return common::fail("invalid PCM WAV byte rate/block alignment");
  }
  return format;
}

// The first loop of a "smpl" body; none when it lists no loop.
common::Result<std::optional<sampleLoop>> readLoop(common::ByteSpan chunk) {
  common::ByteReader reader(chunk);
  const auto loops = reader.from(kSampleHeaderSize - 8).u32le();
  common::ByteReader first = reader.from(kSampleHeaderSize + 8);
  const auto start = first.u32le();
  const auto end = first.u32le();
  if (!loops) return common::fail("truncated WAV smpl chunk");
  if (*loops == 0) return std::nullopt;
  if (chunk.size() < kSampleHeaderSize + kSampleLoopSize || !start || !end) {
    return common::fail("truncated WAV smpl chunk");
  }
  return sampleLoop{.start = *start, .end = *end};
}

// The 44 bytes before the samples; the RIFF size counts the pad byte behind an
// odd number of sample bytes and the chunks behind the samples.
void writeHeader(common::ByteWriter& out, const pcm& info, std::size_t sampleBytes,
                 std::size_t trailingBytes) {
  const auto blockAlign = static_cast<std::uint16_t>(info.Bits * info.Channels / 8);
  out.bytes(common::asBytes("RIFF"));
  out.u32le(
      static_cast<std::uint32_t>(kHeaderSize - 8 + sampleBytes + sampleBytes % 2 + trailingBytes));
  out.bytes(common::asBytes("WAVEfmt "));
  out.u32le(kFmtSize);
  out.u16le(kIntegerPCM);
  out.u16le(static_cast<std::uint16_t>(info.Channels));
  out.u32le(static_cast<std::uint32_t>(info.Rate));
  out.u32le(static_cast<std::uint32_t>(info.Rate) * blockAlign);
  out.u16le(blockAlign);
  out.u16le(static_cast<std::uint16_t>(info.Bits));
  out.bytes(common::asBytes("data"));
  out.u32le(static_cast<std::uint32_t>(sampleBytes));
}

// The chunks of a RIFF/WAVE file: the format that readFormat makes of its
// "fmt " chunk, its samples and its loop.
template <typename Format>
struct wavChunks {
  Format format;
  common::ByteSpan samples;
  std::optional<sampleLoop> loop;
};

template <typename Format, typename ReadFormat>
common::Result<wavChunks<Format>> readChunks(common::ByteSpan data, ReadFormat readFormat) {
  common::ByteReader reader(data);
  const auto riff = reader.bytes(4);
  const auto riffSize = reader.u32le();
  const auto wave = reader.bytes(4);
  if (!wave || common::asText(*riff) != "RIFF" || common::asText(*wave) != "WAVE") {
    return common::fail("expected PCM RIFF/WAVE");
  }
  // Chunks lie within the RIFF size; bytes behind it are not part of the file.
  if (*riffSize < 4 || data.size() < std::uint64_t{*riffSize} + 8) {
    return common::fail("truncated RIFF/WAVE");
  }
  auto chunks = common::ByteReader(data).sub(0, std::size_t{*riffSize} + 8);
  if (!chunks) return std::unexpected(chunks.error());

  std::optional<Format> format;
  std::optional<common::ByteSpan> samples;
  std::optional<sampleLoop> loop;
  // A chunk's 8-byte header fits before riffSize + 8 exactly when it starts at
  // or before riffSize.
  (void)chunks->seek(12);
  while (chunks->position() <= *riffSize) {
    const std::string_view id = common::asText(chunks->bytes(4).value_or(common::ByteSpan()));
    const auto size = chunks->u32le();
    const auto body = size ? chunks->bytes(*size) : common::fail("");
    if (!body) return common::fail("truncated WAV chunk");
    const common::ByteSpan chunk = *body;
    if (id == "data") {
      if (samples) return common::fail("multiple WAV data chunks are unsupported");
      samples = chunk;
    } else if (id == "fmt ") {
      auto found = readFormat(chunk);
      if (!found) return std::unexpected(found.error());
      format = *found;
    } else if (id == "smpl") {
      auto found = readLoop(chunk);
      if (!found) return std::unexpected(found.error());
      loop = *found;
    }
    if (*size % 2 != 0 && !chunks->skip(1)) break;
  }
  if (!format || !samples || samples->size() % frameSize(*format) != 0) {
    return common::fail("missing WAV format/data or incomplete PCM frame");
  }
  return wavChunks<Format>{.format = *format, .samples = *samples, .loop = loop};
}

// The format of a recording's "fmt " chunk: integer PCM or IEEE float, plain
// or in the extensible form, whose sub-format names which.
common::Result<wavFormat> readRecordingFormat(common::ByteSpan chunk) {
  common::ByteReader reader(chunk);
  const auto tag = reader.u16le();
  const auto channels = reader.u16le();
  const auto rate = reader.u32le();
  const auto byteRate = reader.u32le();
  const auto blockAlign = reader.u16le();
  const auto bits = reader.u16le();
  if (!bits) return common::fail("truncated WAV format chunk");
  std::uint16_t kind = *tag;
  if (kind == kExtensible) {
    const auto subFormat = reader.from(kExtensibleSubFormat).u16le();
    if (!subFormat) return common::fail("truncated WAV format chunk");
    kind = *subFormat;
  }
  if (kind != kIntegerPCM && kind != kFloatPCM) {
    return common::failf("WAV format 0x{:04x} is neither integer PCM nor float", kind);
  }
  const wavFormat format{
      .Channels = *channels, .Bits = *bits, .Rate = *rate, .Float = kind == kFloatPCM};
  const bool sizeKnown = format.Float ? *bits == 32 : (*bits == 8 || *bits == 16 || *bits == 24);
  if (!sizeKnown || (*channels != 1 && *channels != 2) || *rate < kMinRecordingRate ||
      *rate > kMaxRecordingRate) {
    return common::failf(
        "unsupported WAV recording: {}; 8, 16 or 24-bit PCM or 32-bit float, mono or stereo, {} "
        "to {} Hz can be converted",
        describeWAVFormat(format), kMinRecordingRate, kMaxRecordingRate);
  }
  if (*blockAlign != frameSize(format) || *byteRate != *rate * frameSize(format)) {
    return common::fail("invalid PCM WAV byte rate/block alignment");
  }
  return format;
}

}  // namespace

common::ByteVector encodeWAVHeader(const pcm& info, std::size_t sampleBytes,
                                   std::size_t trailingBytes) {
  common::ByteWriter out(kHeaderSize);
  writeHeader(out, info, sampleBytes, trailingBytes);
  return out.take();
}

common::ByteVector encodeSampleChunk(const pcm& info, const sampleLoop& loop) {
  constexpr std::uint32_t size = kSampleHeaderSize + kSampleLoopSize;
  constexpr std::uint64_t nanoseconds = 1'000'000'000;
  const auto rate = static_cast<std::uint64_t>(info.Rate > 0 ? info.Rate : 1);
  common::ByteWriter out(8 + size);
  out.bytes(common::asBytes("smpl"));
  out.u32le(size);
  out.u32le(0);  // manufacturer
  out.u32le(0);  // product
  out.u32le(static_cast<std::uint32_t>((nanoseconds + rate / 2) / rate));
  out.u32le(kUnityNote);
  out.pad(12);  // pitch fraction, SMPTE format and offset
  out.u32le(1);
  out.u32le(0);  // no sampler data
  out.u32le(0);  // cue point
  out.u32le(kForwardLoop);
  out.u32le(static_cast<std::uint32_t>(loop.start));
  out.u32le(static_cast<std::uint32_t>(loop.end));
  out.u32le(0);  // fraction
  out.u32le(0);  // played without end
  return out.take();
}

std::optional<sampleLoop> sampleChunkLoop(common::ByteSpan chunk) {
  common::ByteReader reader(chunk);
  const auto id = reader.bytes(4);
  const auto size = reader.u32le();
  const auto body = size ? reader.bytes(*size) : common::fail("");
  if (!body || common::asText(*id) != "smpl") return std::nullopt;
  const auto loop = readLoop(*body);
  return loop ? *loop : std::nullopt;
}

common::Result<decodedWAV> decodeWAV(common::ByteSpan data) {
  auto read = readChunks<pcm>(data, readFormat);
  if (!read) return std::unexpected(read.error());
  return decodedWAV{.format = read->format, .samples = read->samples, .loop = read->loop};
}

common::Result<recordedWAV> readRecordingWAV(common::ByteSpan data) {
  auto read = readChunks<wavFormat>(data, readRecordingFormat);
  if (!read) return std::unexpected(read.error());
  return recordedWAV{.format = read->format, .samples = read->samples, .loop = read->loop};
}

std::string describeWAVFormat(const wavFormat& format) {
  return fmt::format("{} Hz, {} channel(s), {}-bit {}", format.Rate, format.Channels, format.Bits,
                     format.Float ? "float" : "PCM");
}

common::ByteVector encodeWAV(const pcm& info, common::ByteSpan samples,
                             const std::optional<sampleLoop>& loop) {
  const std::size_t padding = samples.size() % 2;
  const common::ByteVector trailing = loop ? encodeSampleChunk(info, *loop) : common::ByteVector();
  common::ByteWriter out(kHeaderSize + samples.size() + padding + trailing.size());
  writeHeader(out, info, samples.size(), trailing.size());
  out.bytes(samples);
  out.pad(padding);
  out.bytes(trailing);
  return out.take();
}

}  // namespace resources
