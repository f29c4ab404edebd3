// WAV files: decodeWAV answers for any bytes; the samples it returns lie
// inside the file in whole frames of a supported format, and encodeWAV of that
// format, those samples and the file's loop decodes back to the same. A loop
// chunk alone reads back as written, and sampleChunkLoop answers for any bytes.
#include <algorithm>

#include "fuzz/fuzz_target.hpp"
#include "resources/sound/wav.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto chunkLoop = resources::sampleChunkLoop(input);
  fuzz::require(!chunkLoop || (chunkLoop->start >= 0 && chunkLoop->end >= 0 &&
                               chunkLoop->start <= 0xFFFFFFFF && chunkLoop->end <= 0xFFFFFFFF),
                "a smpl loop holds 32-bit frame numbers");
  const auto decoded = resources::decodeWAV(input);
  if (!decoded) {
    fuzz::require(!decoded.error().message.empty(), "an error has a message");
    return;
  }
  const resources::pcm& format = decoded->format;
  fuzz::require((format.Channels == 1 || format.Channels == 2) &&
                    (format.Bits == 8 || format.Bits == 16) && format.Rate >= 1 &&
                    format.Rate <= 384000,
                "a decoded format is supported");
  fuzz::require(decoded->samples.data() >= input.data() &&
                    decoded->samples.data() + decoded->samples.size() <= input.data() + size,
                "the samples lie inside the file");
  fuzz::require(
      decoded->samples.size() % static_cast<std::size_t>(format.Channels * format.Bits / 8) == 0,
      "the samples are whole frames");
  const auto encoded = resources::encodeWAV(format, decoded->samples, decoded->loop);
  const auto again = resources::decodeWAV(encoded);
  fuzz::require(again && again->format == format &&
                    std::ranges::equal(again->samples, decoded->samples) &&
                    again->loop == decoded->loop,
                "an encoded file decodes back to its format, samples and loop");
  if (decoded->loop) {
    const auto chunk = resources::encodeSampleChunk(format, *decoded->loop);
    fuzz::require(resources::sampleChunkLoop(chunk) == decoded->loop,
                  "a loop chunk reads back as written");
  }
}
