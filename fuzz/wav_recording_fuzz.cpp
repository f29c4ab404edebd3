// Recordings for a bank: readRecordingWAV answers for any bytes; what it reads
// is a convertible form whose samples lie inside the file in whole frames, and
// converting it to a bank's mono 16-bit 22,050 Hz gives whole frames at that
// rate, which a bank's WAV reader takes back in that format.
#include <cmath>

#include "fuzz/fuzz_target.hpp"
#include "resources/sound/pcm_convert.hpp"
#include "resources/sound/wav.hpp"

namespace {

// Conversion is costly per sample; longer inputs are read only.
constexpr std::size_t kMaxConvertedBytes = 1 << 16;

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto read = resources::readRecordingWAV(input);
  if (!read) {
    fuzz::require(!read.error().message.empty(), "an error has a message");
    return;
  }
  const resources::wavFormat& format = read->format;
  fuzz::require((format.Channels == 1 || format.Channels == 2) && format.Rate >= 11025 &&
                    format.Rate <= 96000 &&
                    (format.Float ? format.Bits == 32
                                  : (format.Bits == 8 || format.Bits == 16 || format.Bits == 24)),
                "a recording is of a convertible form");
  fuzz::require(
      read->samples.data() >= input.data() &&
          read->samples.data() + read->samples.size() <= input.data() + size &&
          read->samples.size() % static_cast<std::size_t>(format.Channels * format.Bits / 8) == 0,
      "the samples lie inside the file in whole frames");
  if (read->samples.size() > kMaxConvertedBytes) return;

  const resources::pcm bank{.Channels = 1, .Bits = 16, .Rate = 22050};
  const auto converted = resources::convertRecording(*read, bank);
  fuzz::require(converted.has_value(), "a recording converts");
  const auto frames = static_cast<double>(
      read->samples.size() / static_cast<std::size_t>(format.Channels * format.Bits / 8));
  const double expected = frames * 22050.0 / static_cast<double>(format.Rate);
  fuzz::require(converted->samples.size() % 2 == 0 &&
                    std::abs(static_cast<double>(converted->samples.size() / 2) - expected) <= 2,
                "the converted recording has the length of the original at the new rate");
  const auto file = resources::convertWAVFile(input, bank, true);
  fuzz::require(file.has_value(), "a recording converts as a file");
  const auto again = resources::decodeWAV(file->file);
  fuzz::require(again && again->format == bank, "a converted file reads in the bank's format");
}
