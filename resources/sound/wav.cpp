// RIFF/WAVE files of integer PCM samples. Audio editors write further chunks
// (LIST, fact, cue, ...) before or after the samples, and every chunk of odd
// size is followed by a pad byte that its size does not count.
#include "resources/sound/wav.hpp"

#include <cstdint>
#include <optional>

#include "common/byte_reader.hpp"
#include "common/byte_writer.hpp"

namespace resources {

namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::uint32_t kFmtSize = 16;
constexpr std::uint16_t kIntegerPCM = 1;
constexpr std::uint32_t kMaxRate = 384000;

std::uint64_t frameSize(const pcm& format) {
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

// The 44 bytes before the samples; the RIFF size counts the pad byte behind an
// odd number of sample bytes.
void writeHeader(common::ByteWriter& out, const pcm& info, std::size_t sampleBytes) {
  const auto blockAlign = static_cast<std::uint16_t>(info.Bits * info.Channels / 8);
  out.bytes(common::asBytes("RIFF"));
  out.u32le(static_cast<std::uint32_t>(kHeaderSize - 8 + sampleBytes + sampleBytes % 2));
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

}  // namespace

common::ByteVector encodeWAV(const pcm& info, common::ByteSpan samples) {
  const std::size_t padding = samples.size() % 2;
  common::ByteWriter out(kHeaderSize + samples.size() + padding);
  writeHeader(out, info, samples.size());
  out.bytes(samples);
  out.pad(padding);
  return out.take();
}

common::ByteVector encodeWAVHeader(const pcm& info, std::size_t sampleBytes) {
  common::ByteWriter out(kHeaderSize);
  writeHeader(out, info, sampleBytes);
  return out.take();
}

common::Result<decodedWAV> decodeWAV(common::ByteSpan data) {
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

  std::optional<pcm> format;
  std::optional<common::ByteSpan> samples;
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
    }
    if (*size % 2 != 0 && !chunks->skip(1)) break;
  }
  if (!format || !samples || samples->size() % frameSize(*format) != 0) {
    return common::fail("missing WAV format/data or incomplete PCM frame");
  }
  return decodedWAV{.format = *format, .samples = *samples};
}

}  // namespace resources
