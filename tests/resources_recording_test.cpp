// Recordings for sound banks: the forms of WAV file that audio editors write
// are read or refused by name, and converted into a bank's format with their
// length, level and loop kept.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "resources/sound/pcm_convert.hpp"
#include "resources/sound/wav.hpp"
#include "tests/support/sound_fixtures.hpp"

namespace {

using namespace testing_support;

// A "fmt " body of any tag; an extensible one carries its sub-format's tag.
std::string formatBody(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                       std::uint32_t rate, std::uint16_t subFormat = 0) {
  // Bytes of one frame over all channels: 2 channels of 24 bits give 6. The 4-bit mono case below
  // divides 4 by 8 and gets 0, so its frame size and byte rate are both written as zero.
  const auto frame = static_cast<std::uint16_t>(channels * bits / 8);
  std::string body =
      le16(tag) + le16(channels) + le32(rate) + le32(rate * frame) + le16(frame) + le16(bits);
  if (tag == 0xFFFE) {
    // The 22 counts what follows it: 2 bytes of valid bits, 4 of channel mask, 2 of sub-format tag
    // and 14 of fixed tail. The tail's length is passed explicitly because it begins with a zero
    // byte, where a plain C string would end.
    body += le16(22) + le16(bits) + le32(channels == 2 ? 3 : 4) + le16(subFormat) +
            std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  return body;
}

// The format body goes in unchecked, so a test can also pass one that is cut short or unsupported.
std::string recording(const std::string& format, const std::string& samples) {
  return riffWave(riffChunk("fmt ", format) + riffChunk("data", samples));
}

TEST(Recordings, ReadEveryCommonFormAndRefuseOthersByName) {
  struct Case {
    std::string format;
    std::size_t frameBytes;
    resources::wavFormat expected;
  };
  // The extensible rows expect the same result as plain ones: sub-format 1 reads as PCM and 3 as
  // float, with no trace of the wrapper.
  const std::vector<Case> read = {
      {formatBody(1, 1, 8, 11025), 1, {.Channels = 1, .Bits = 8, .Rate = 11025}},
      {formatBody(1, 2, 16, 44100), 4, {.Channels = 2, .Bits = 16, .Rate = 44100}},
      {formatBody(1, 1, 24, 96000), 3, {.Channels = 1, .Bits = 24, .Rate = 96000}},
      {formatBody(3, 2, 32, 48000), 8, {.Channels = 2, .Bits = 32, .Rate = 48000, .Float = true}},
      {formatBody(0xFFFE, 2, 24, 44100, 1), 6, {.Channels = 2, .Bits = 24, .Rate = 44100}},
      {formatBody(0xFFFE, 1, 32, 22050, 3),
       4,
       {.Channels = 1, .Bits = 32, .Rate = 22050, .Float = true}},
  };
  for (const Case& c : read) {
    SCOPED_TRACE(resources::describeWAVFormat(c.expected));
    const std::string file = recording(c.format, std::string(3 * c.frameBytes, '\x01'));
    const auto wav = resources::readRecordingWAV(common::asBytes(file));
    // Stops the whole test on a refusal, since the lines after it dereference the result.
    ASSERT_TRUE(wav.has_value()) << wav.error().message;
    EXPECT_EQ(wav->format, c.expected);
    EXPECT_EQ(wav->samples.size(), 3 * c.frameBytes);
  }

  const std::string range =
      "; 8, 16 or 24-bit PCM or 32-bit float, mono or stereo, 11025 to 96000 Hz can be converted";
  // Tag and length errors come without the range text. An extensible body is refused by its
  // sub-format's tag, not by 0xFFFE. The last body keeps 20 bytes, which ends after the valid bits
  // and before the sub-format tag at offset 24.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {formatBody(1, 1, 16, 8000),
       "unsupported WAV recording: 8000 Hz, 1 channel(s), 16-bit PCM" + range},
      {formatBody(1, 6, 16, 48000),
       "unsupported WAV recording: 48000 Hz, 6 channel(s), 16-bit PCM" + range},
      {formatBody(3, 1, 64, 44100),
       "unsupported WAV recording: 44100 Hz, 1 channel(s), 64-bit float" + range},
      {formatBody(1, 1, 32, 44100),
       "unsupported WAV recording: 44100 Hz, 1 channel(s), 32-bit PCM" + range},
      {formatBody(2, 1, 4, 22050), "WAV format 0x0002 is neither integer PCM nor float"},
      {formatBody(0xFFFE, 1, 16, 22050, 2), "WAV format 0x0002 is neither integer PCM nor float"},
      {formatBody(0xFFFE, 1, 16, 22050).substr(0, 20), "truncated WAV format chunk"},
  };
  for (const auto& [format, message] : refused) {
    SCOPED_TRACE(message);
    const std::string file = recording(format, std::string(12, '\0'));
    const auto wav = resources::readRecordingWAV(common::asBytes(file));
    ASSERT_FALSE(wav.has_value());
    EXPECT_EQ(wav.error().message, message);
  }
}

// A tone of a quarter of full scale, the same on both channels of a stereo one.
std::string floatTone(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames) {
  std::string samples;
  for (std::uint32_t i = 0; i < frames; ++i) {
    // The product starts with a double, so 200 * i is never computed in integers and cannot wrap
    // or truncate.
    const auto value = static_cast<float>(0.25 * std::sin(2 * 3.14159265358979 * 200 * i / rate));
    for (std::uint16_t c = 0; c < channels; ++c)
      samples += le32(std::bit_cast<std::uint32_t>(value));
  }
  return samples;
}

// Gives the peak on the 16-bit scale for either width: an unsigned 8-bit sample of 160 is 32 above
// the midpoint and counts as 8192.
int peakOf(const common::ByteVector& samples, std::size_t width) {
  int peak = 0;
  // Leaves out the first and last eighth, so the ends of the converted sound do not affect the
  // level. For 16-bit samples the start must be even, or bytes of two neighbours would be paired:
  // 44100 bytes start at 5512.
  for (std::size_t at = samples.size() / 8; at + width <= samples.size() * 7 / 8; at += width) {
    const int v = width == 1 ? (samples[at] - 128) * 256
                             : static_cast<std::int16_t>(samples[at] | samples[at + 1] << 8);
    peak = std::max(peak, std::abs(v));
  }
  return peak;
}

TEST(Recordings, ConvertToTheBankFormatKeepingLengthLevelAndLoop) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
    resources::pcm to;
  };
  const std::vector<Case> cases = {
      {2, 44100, {.Channels = 1, .Bits = 16, .Rate = 22050}},
      {1, 22050, {.Channels = 2, .Bits = 8, .Rate = 44100}},
      {1, 11025, {.Channels = 1, .Bits = 16, .Rate = 22050}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::string file =
        recording(formatBody(3, c.channels, 32, c.rate), floatTone(c.channels, c.rate, c.rate));
    auto wav = resources::readRecordingWAV(common::asBytes(file));
    ASSERT_TRUE(wav.has_value()) << wav.error().message;
    // The loop's end is its last frame, not the one after it. All the rates used divide by 5, so
    // the start converts exactly: 2205 at 11025 Hz becomes 4410 at 22050 Hz.
    wav->loop = resources::sampleLoop{.start = c.rate / 5, .end = c.rate - 1};
    const auto converted = resources::convertRecording(*wav, c.to);
    ASSERT_TRUE(converted.has_value()) << converted.error().message;
    const auto width = static_cast<std::size_t>(c.to.Bits / 8);
    // One second at the new rate, the loop at the same times.
    EXPECT_EQ(converted->samples.size(),
              static_cast<std::size_t>(c.to.Rate * c.to.Channels) * width);
    ASSERT_TRUE(converted->loop.has_value());
    // Doubling the last frame 11024 would give 22048; the expected 22049 comes from scaling the
    // frame count, 11025 to 22050, and then taking one off.
    EXPECT_EQ(*converted->loop,
              (resources::sampleLoop{.start = c.to.Rate / 5, .end = c.to.Rate - 1}));
    // A quarter of 32768 is 8192. The tolerance has to exceed 256, which is one step of an 8-bit
    // sample on this scale.
    EXPECT_NEAR(peakOf(converted->samples, width), 8192, 300);
  }
}

TEST(Recordings, AFileAlreadyInTheFormatIsKeptAsItIs) {
  const std::string file = wavFile(1, 16, 22050, "abcdef");
  const auto kept = resources::convertWAVFile(common::asBytes(file),
                                              {.Channels = 1, .Bits = 16, .Rate = 22050}, true);
  ASSERT_TRUE(kept.has_value());
  // Compares the whole file, so the header has to survive byte for byte along with the samples.
  EXPECT_EQ(std::string(kept->file.begin(), kept->file.end()), file);
  EXPECT_EQ(kept->conversion, "");
}

}  // namespace
