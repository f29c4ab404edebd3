// bnk pack of a project whose recordings differ from their samples in format
// only: each is converted to its sample's rate, channels and sample size with
// one warning line naming the change, through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/sound/wav.hpp"
#include "tests/support/sound_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using namespace testing_support;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

constexpr std::uint32_t kPool = 128;
constexpr std::uint32_t kFrames = 400;

// One mono 16-bit 22050 Hz stream looped to its last frame.
std::string engineBank() {
  return bnkFile({ptHeader(ptMono(kPool, kFrames, StatedLoop{0, kFrames - 1}))}, kPool,
                 filler(2 * kFrames, 6));
}

// A tone at a quarter of full scale in the given form, frames long.
std::string toneRecording(std::uint16_t channels, std::uint16_t bits, bool floating,
                          std::uint32_t rate, std::uint32_t frames) {
  std::string samples;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double value = 0.25 * std::sin(2 * 3.14159265358979 * 441 * i / rate);
    for (std::uint16_t c = 0; c < channels; ++c) {
      if (floating) {
        samples += le32(std::bit_cast<std::uint32_t>(static_cast<float>(value)));
      } else if (bits == 24) {
        const auto v = static_cast<std::int32_t>(std::lround(value * 8388607));
        samples += le32(static_cast<std::uint32_t>(v)).substr(0, 3);
      } else if (bits == 8) {
        samples += static_cast<char>(std::lround(value * 127) + 128);
      } else {
        samples += le16(static_cast<std::uint16_t>(std::lround(value * 32767)));
      }
    }
  }
  const auto frame = static_cast<std::uint16_t>(channels * bits / 8);
  const std::string format = le16(floating ? 3 : 1) + le16(channels) + le32(rate) +
                             le32(rate * frame) + le16(frame) + le16(bits);
  return riffWave(riffChunk("fmt ", format) + riffChunk("data", samples));
}

TEST(SoundConversion, BnkPackConvertsEachCommonRecordingWithAWarningNamingTheChange) {
  struct Case {
    std::uint16_t channels;
    std::uint16_t bits;
    bool floating;
    std::uint32_t rate;
    std::string from;
  };
  const std::vector<Case> cases = {
      {2, 32, true, 44100, "44100 Hz, 2 channel(s), 32-bit float"},
      {1, 24, false, 96000, "96000 Hz, 1 channel(s), 24-bit PCM"},
      {2, 8, false, 11025, "11025 Hz, 2 channel(s), 8-bit PCM"},
      {1, 16, false, 48000, "48000 Hz, 1 channel(s), 16-bit PCM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    TempDir dir;
    writeText(dir.path() / "engine.bnk", engineBank());
    ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "engine"}).status, 0);
    // Half a second of the recording.
    writeText(dir.path() / "engine/sample_000.wav",
              toneRecording(c.channels, c.bits, c.floating, c.rate, c.rate / 2));

    const RunResult packed = trakker(dir, {"bnk", "pack", "engine", "-o", "new.bnk"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    // The one warning line names the project folder, the file and the change.
    EXPECT_TRUE(packed.err.starts_with("warning: ") && packed.err.find("engine") < 64 &&
                packed.err.ends_with(": sample_000.wav: converted " + c.from +
                                     " to 22050 Hz, 1 channel(s), 16-bit PCM\n") &&
                std::ranges::count(packed.err, '\n') == 1)
        << packed.err;

    // Half a second at the bank's rate, its loop reaching the new end.
    const std::uint32_t frames = c.rate / 2 * 22050 / c.rate;
    ASSERT_EQ(trakker(dir, {"bnk", "extract", "new.bnk", "-o", "again"}).status, 0);
    const std::string wav = readText(dir.path() / "again/sample_000.wav");
    const auto stored = resources::decodeWAV(common::asBytes(wav));
    ASSERT_TRUE(stored.has_value()) << stored.error().message;
    EXPECT_EQ(stored->format, (resources::pcm{.Channels = 1, .Bits = 16, .Rate = 22050}));
    EXPECT_EQ(stored->samples.size(), 2u * frames);
    ASSERT_TRUE(stored->loop.has_value());
    EXPECT_EQ(*stored->loop, (resources::sampleLoop{.start = 0, .end = frames - 1}));
    int peak = 0;
    for (std::size_t i = 500; i < 10500; ++i) {
      const auto v =
          static_cast<std::int16_t>(stored->samples[2 * i] | stored->samples[2 * i + 1] << 8);
      peak = std::max(peak, std::abs(int{v}));
    }
    EXPECT_NEAR(peak, 8192, 300);
  }
}

TEST(SoundConversion, ARecordingOutsideWhatConvertsIsRefusedAsBefore) {
  TempDir dir;
  writeText(dir.path() / "engine.bnk", engineBank());
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "engine"}).status, 0);
  writeText(dir.path() / "engine/sample_000.wav", toneRecording(1, 16, false, 8000, 400));
  const RunResult packed = trakker(dir, {"bnk", "pack", "engine", "-o", "new.bnk"});
  EXPECT_EQ(packed.status, 1);
  EXPECT_EQ(packed.err,
            "error: sample_000.wav: WAV format must remain 22050 Hz, 1 channel(s), 16-bit PCM\n");
}

}  // namespace
