// WAV files: decodeWAV answers for any bytes; the samples it returns lie
// inside the file in whole frames of a supported format, and encodeWAV of that
// format and those samples decodes back to the same.
#include <algorithm>

#include "fuzz/fuzz_target.hpp"
#include "resources/sound/wav.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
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
  const auto encoded = resources::encodeWAV(format, decoded->samples);
  const auto again = resources::decodeWAV(encoded);
  fuzz::require(
      again && again->format == format && std::ranges::equal(again->samples, decoded->samples),
      "an encoded file decodes back to its format and samples");
}
