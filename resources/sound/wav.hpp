#pragma once

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/project.hpp"

// PCM sound samples as RIFF/WAVE files. The sample bytes go through unchanged
// in both directions; only the chunk structure around them is written or read.
namespace resources {

struct decodedWAV {
  pcm format;
  // The bytes of the "data" chunk, borrowed from the file.
  common::ByteSpan samples;
};

// A 44-byte header ("RIFF", "WAVE", a 16-byte "fmt " chunk of integer PCM and
// the "data" chunk header), the samples and a pad byte after an odd count.
common::ByteVector encodeWAV(const pcm& info, common::ByteSpan samples);
// What encodeWAV writes before sampleBytes bytes of samples.
common::ByteVector encodeWAVHeader(const pcm& info, std::size_t sampleBytes);
// The format and samples of an integer PCM file in 8 or 16 bits, mono or
// stereo, with any other chunks before or after the data skipped.
common::Result<decodedWAV> decodeWAV(common::ByteSpan data);

}  // namespace resources
