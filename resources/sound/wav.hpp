#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/project.hpp"

// PCM sound samples as RIFF/WAVE files. The sample bytes go through unchanged
// in both directions; only the chunk structure around them is written or read.
namespace resources {

// A forward loop over frames start to end, end being the loop's last frame.
struct sampleLoop {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const sampleLoop&) const = default;
};

struct decodedWAV {
  pcm format;
  // The bytes of the "data" chunk, borrowed from the file.
  common::ByteSpan samples;
  // The first loop of the "smpl" chunk; none without one.
  std::optional<sampleLoop> loop{};
};

// A 44-byte header ("RIFF", "WAVE", a 16-byte "fmt " chunk of integer PCM and
// the "data" chunk header), the samples, a pad byte after an odd count and,
// for a looped sample, its "smpl" chunk.
common::ByteVector encodeWAV(const pcm& info, common::ByteSpan samples,
                             const std::optional<sampleLoop>& loop = std::nullopt);
// What encodeWAV writes before sampleBytes bytes of samples that chunks of
// trailingBytes bytes follow.
common::ByteVector encodeWAVHeader(const pcm& info, std::size_t sampleBytes,
                                   std::size_t trailingBytes = 0);
// The "smpl" chunk of one forward loop, as samplers and sample editors read it.
common::ByteVector encodeSampleChunk(const pcm& info, const sampleLoop& loop);
// The loop of a chunk that encodeSampleChunk wrote; none for any other bytes.
std::optional<sampleLoop> sampleChunkLoop(common::ByteSpan chunk);
// The format and samples of an integer PCM file in 8 or 16 bits, mono or
// stereo, and its loop; any other chunks before or after the data skipped.
common::Result<decodedWAV> decodeWAV(common::ByteSpan data);

// The form of a recording's samples: integer PCM of 8 bits (unsigned), 16 or
// 24 bits (signed), or 32-bit IEEE float; interleaved, little-endian.
struct wavFormat {
  std::int64_t Channels = 0;
  std::int64_t Bits = 0;
  std::int64_t Rate = 0;
  bool Float = false;
  bool operator==(const wavFormat&) const = default;
};

struct recordedWAV {
  wavFormat format;
  // The bytes of the "data" chunk, borrowed from the file.
  common::ByteSpan samples;
  std::optional<sampleLoop> loop{};
};

// A recording as audio editors write it, to be converted into a bank's
// format: 8, 16 or 24-bit PCM or 32-bit float, plain or WAVE_FORMAT_EXTENSIBLE,
// mono or stereo, 11,025 to 96,000 Hz; any other form is refused naming it.
common::Result<recordedWAV> readRecordingWAV(common::ByteSpan data);
// "44100 Hz, 2 channel(s), 32-bit float", "22050 Hz, 1 channel(s), 16-bit PCM".
std::string describeWAVFormat(const wavFormat& format);

}  // namespace resources
