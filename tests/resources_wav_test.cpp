// WAV files through encodeWAV and decodeWAV: the file written for a section,
// files as audio editors write them (further chunks, odd sizes with their pad
// byte, bytes behind the RIFF size) and every format that is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "resources/sound/wav.hpp"
#include "tests/support/project_helpers.hpp"
#include "tests/support/sound_fixtures.hpp"

namespace {

using namespace testing_support;

// A decode that succeeds against expectation is recorded as a failure and yields an empty string,
// so error() is not read from a good result and the caller's comparison with a message fails as
// well.
std::string decodeError(const std::string& file) {
  const auto decoded = resources::decodeWAV(bytesOf(file));
  EXPECT_FALSE(decoded);
  return decoded ? std::string() : decoded.error().message;
}

TEST(WavFiles, EncodeWritesTheHeaderTheSamplesAndAPadByte) {
  const resources::pcm mono8{.Channels = 1, .Bits = 8, .Rate = 22050};
  const auto file = resources::encodeWAV(mono8, bytesOf("abc"));
  // 12 bytes of RIFF/WAVE header, 24 of "fmt " chunk, 8 of data header, 3 samples and 1 pad byte
  // make 48.
  EXPECT_EQ(file.size(), 48u);
  EXPECT_EQ(text(file), wavFile(1, 8, 22050, "abc"));
  // The RIFF size leaves out its own 8-byte header but counts the pad byte: 48 - 8 = 40.
  EXPECT_EQ(text(file).substr(4, 4), le32(40));
  // The data size does not count the pad byte. A size of 4 here would give the decoder a fourth
  // sample.
  EXPECT_EQ(text(file).substr(40, 4), le32(3));

  const auto decoded = resources::decodeWAV(file);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->format, mono8);
  EXPECT_EQ(std::string(common::asText(decoded->samples)), "abc");

  const resources::pcm stereo16{.Channels = 2, .Bits = 16, .Rate = 44100};
  const std::string samples = filler(400, 3);
  const auto even = resources::encodeWAV(stereo16, bytesOf(samples));
  EXPECT_EQ(text(even), wavFile(2, 16, 44100, samples));
  // Byte rate and block alignment follow from the format: 2 channels of 2 bytes make a 4-byte
  // frame, played 44100 times a second.
  EXPECT_EQ(text(even).substr(28, 4), le32(44100 * 4));
  EXPECT_EQ(text(even).substr(32, 2), le16(4));
}

// A looped sample's file carries one forward loop in a "smpl" chunk behind
// its samples, the chunk that sample editors show and change.
TEST(WavFiles, ALoopIsASmplChunkBehindTheSamples) {
  const resources::pcm mono8{.Channels = 1, .Bits = 8, .Rate = 22050};
  const resources::sampleLoop loop{.start = 1, .end = 2};
  const auto file = resources::encodeWAV(mono8, bytesOf("abc"), loop);
  EXPECT_EQ(text(file), loopedWavFile(1, 8, 22050, "abc", 1, 2));
  // The chunk adds an 8-byte header, 36 bytes of fixed fields and 24 bytes for its one loop, 68 in
  // all, behind the 48 bytes of the file without a loop.
  EXPECT_EQ(file.size(), 48u + 68u);
  // 45351 ns a sample at 22050 Hz, unity note 60.
  EXPECT_EQ(text(file).substr(48 + 16, 8), le32(45351) + le32(60));
  const auto decoded = resources::decodeWAV(file);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(std::string(common::asText(decoded->samples)), "abc");
  EXPECT_EQ(decoded->loop, loop);
  EXPECT_EQ(resources::sampleChunkLoop(bytesOf(smplChunk(22050, 7, 9))),
            (resources::sampleLoop{.start = 7, .end = 9}));
  // Another chunk, or no bytes at all, means no loop and is no error, so a caller can pass
  // whatever stands behind the samples.
  EXPECT_EQ(resources::sampleChunkLoop(bytesOf(riffChunk("LIST", "INFO"))), std::nullopt);
  EXPECT_EQ(resources::sampleChunkLoop({}), std::nullopt);

  const std::string fmt = riffChunk("fmt ", pcmFormat(1, 8, 22050));
  const std::string data = riffChunk("data", "abcd");
  struct Case {
    std::string name;
    std::string file;
    std::optional<resources::sampleLoop> loop;
  };
  // The loop is found on either side of the data chunk. The second case has the chunk but a loop
  // count of 0, which must read like a missing chunk and not as a loop from 0 to 0.
  const std::vector<Case> cases = {
      {"no smpl chunk", riffWave(fmt + data), std::nullopt},
      {"a smpl chunk of no loops", riffWave(fmt + smplChunk(22050, 0, 0, 0) + data), std::nullopt},
      {"smpl before the data", riffWave(fmt + smplChunk(8000, 1, 3) + data),
       resources::sampleLoop{.start = 1, .end = 3}},
      // The first loop is the sample's.
      {"two loops", riffWave(fmt + data + smplChunk(22050, 2, 3, 2)),
       resources::sampleLoop{.start = 2, .end = 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = resources::decodeWAV(bytesOf(c.file));
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(found->loop, c.loop);
  }
  std::string shortLoop = smplChunk(22050, 1, 2);
  // The chunk's own size is lowered to 50 and its bytes are cut to 8 + 50 = 58, so the chunk still
  // fits the file. What is too short is its content: one loop needs 36 + 24 = 60 bytes.
  shortLoop.replace(4, 4, le32(50));
  EXPECT_EQ(decodeError(riffWave(fmt + data + shortLoop.substr(0, 58))),
            "truncated WAV smpl chunk");
  // Here 20 bytes do not even hold the 36 bytes of fixed fields, in which the loop count stands.
  EXPECT_EQ(decodeError(riffWave(fmt + data + riffChunk("smpl", filler(20)))),
            "truncated WAV smpl chunk");
}

TEST(WavFiles, DecodeReadsFilesAsAudioEditorsWriteThem) {
  const std::string fmt = riffChunk("fmt ", pcmFormat(2, 16, 32000));
  const std::string data = riffChunk("data", "0123456789abcdef");
  const std::string list = riffChunk("LIST", "INFOISFT\x05\0\0\0Lavf\0");
  struct Case {
    std::string name;
    std::string file;
  };
  // Each file must decode to the same format and samples. Data may come before its format, so
  // whole frames can be checked only once all chunks are walked. An odd chunk moves the next one
  // by its pad byte, and a walk that forgets it reads the next chunk's name one byte early.
  const std::vector<Case> cases = {
      {"list between format and data", riffWave(fmt + riffChunk("LIST", "INFOabcd") + data)},
      {"odd-sized list and its pad byte", riffWave(fmt + list + data)},
      {"fact before the format", riffWave(riffChunk("fact", le32(4)) + fmt + data)},
      {"cue and an odd chunk behind the data",
       riffWave(fmt + data + riffChunk("cue ", le32(0)) + riffChunk("id3 ", "odd"))},
      {"data before the format", riffWave(data + fmt)},
      {"format of 18 bytes with an empty extension",
       riffWave(riffChunk("fmt ", pcmFormat(2, 16, 32000) + le16(0)) + data)},
      {"a later format replaces an earlier one",
       riffWave(riffChunk("fmt ", pcmFormat(1, 8, 8000)) + fmt + data)},
      {"bytes behind the RIFF size", riffWave(fmt + data) + "trailing junk"},
      {"odd chunk whose pad byte is the last byte", riffWave(fmt + data + riffChunk("junk", "x"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = bytesOf(c.file);
    const auto decoded = resources::decodeWAV(file);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->format, (resources::pcm{.Channels = 2, .Bits = 16, .Rate = 32000}));
    EXPECT_EQ(std::string(common::asText(decoded->samples)), "0123456789abcdef");
  }
}

TEST(WavFiles, DecodeRefusesWhatItCannotRead) {
  const std::string fmt = riffChunk("fmt ", pcmFormat(1, 16, 22050));
  const std::string data = riffChunk("data", "abcd");
  std::string longer = riffWave(fmt + data);
  // The size field now holds the whole file's 48 bytes where 40 follow it, so the file claims 8
  // bytes that it does not have.
  longer.replace(4, 4, le32(static_cast<std::uint32_t>(longer.size())));
  std::string oversized = riffWave(fmt + data);
  // Offset 40 is the data chunk's size: 12 + 24 + 4. With the largest 32-bit value, a bound
  // computed as position plus size in 32 bits would wrap round and pass.
  oversized.replace(40, 4, le32(0xFFFFFFFF));
  std::string badBlock = pcmFormat(1, 16, 22050);
  // Offset 12 of the format is the block alignment. Mono 16-bit has 2-byte frames, so 4
  // contradicts the other fields.
  badBlock.replace(12, 2, le16(4));
  std::string badRate = pcmFormat(2, 8, 22050);
  // Offset 8 is the byte rate. Two 8-bit channels at 22050 Hz need 44100, not the sample rate
  // itself.
  badRate.replace(8, 4, le32(22050));
  struct Case {
    std::string file;
    std::string message;
  };
  // Each file breaks one rule, and the message tells which check caught it. A RIFF size of 3
  // cannot cover the four bytes "WAVE", and the file cut to 47 bytes lacks one of its 48. Tag
  // 0xFFFE is refused even with 16-bit samples, and a 14-byte format ends before its bit depth.
  // Six bytes of stereo 16-bit data are one and a half frames. The last three files lack the data,
  // the format or both.
  const std::vector<Case> cases = {
      {"RIFF", "expected PCM RIFF/WAVE"},
      {"RIFX" + le32(4) + "WAVE", "expected PCM RIFF/WAVE"},
      {"RIFF" + le32(4) + "AVI ", "expected PCM RIFF/WAVE"},
      {"RIFF" + le32(3) + "WAVE", "truncated RIFF/WAVE"},
      {longer, "truncated RIFF/WAVE"},
      {riffWave(fmt + data).substr(0, 47), "truncated RIFF/WAVE"},
      {oversized, "truncated WAV chunk"},
      {riffWave(fmt + "data" + le32(5) + "abcd"), "truncated WAV chunk"},
      {riffWave(fmt + data + data), "multiple WAV data chunks are unsupported"},
      {riffWave(riffChunk("fmt ", pcmFormat(2, 16, 44100, 0xFFFE) + le16(22) + filler(22)) + data),
       "WAV must use integer PCM"},
      {riffWave(riffChunk("fmt ", pcmFormat(1, 32, 44100, 3)) + data), "WAV must use integer PCM"},
      {riffWave(riffChunk("fmt ", pcmFormat(1, 16, 22050).substr(0, 14)) + data),
       "WAV must use integer PCM"},
      {riffWave(riffChunk("fmt ", pcmFormat(1, 24, 44100)) + data), "unsupported PCM WAV format"},
      {riffWave(riffChunk("fmt ", pcmFormat(3, 8, 8000)) + data), "unsupported PCM WAV format"},
      {riffWave(riffChunk("fmt ", pcmFormat(1, 8, 0)) + data), "unsupported PCM WAV format"},
      {riffWave(riffChunk("fmt ", pcmFormat(1, 8, 384001)) + data), "unsupported PCM WAV format"},
      {riffWave(riffChunk("fmt ", badBlock) + data), "invalid PCM WAV byte rate/block alignment"},
      {riffWave(riffChunk("fmt ", badRate) + data), "invalid PCM WAV byte rate/block alignment"},
      {riffWave(riffChunk("fmt ", pcmFormat(2, 16, 22050)) + riffChunk("data", "abcdef")),
       "missing WAV format/data or incomplete PCM frame"},
      {riffWave(fmt), "missing WAV format/data or incomplete PCM frame"},
      {riffWave(data), "missing WAV format/data or incomplete PCM frame"},
      {riffWave(""), "missing WAV format/data or incomplete PCM frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(decodeError(c.file), c.message);
  }
}

TEST(WavFiles, RecordingsOfTheSectionFormatBecomeItsSamples) {
  resources::section s{.File = "sample_000.wav", .Offset = 0, .Size = 4, .Encoding = "wav"};
  s.Audio = resources::pcm{.Channels = 1, .Bits = 16, .Rate = 22050};
  const auto exported = resources::exportSection(bytesOf("abcd"), s);
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(text(*exported), wavFile(1, 16, 22050, "abcd"));
  // Twice the section's 4 bytes, with an odd chunk in between: a recording may be longer than what
  // it replaces, and its other chunks do not reach the imported samples.
  const std::string longer = riffWave(riffChunk("fmt ", pcmFormat(1, 16, 22050)) +
                                      riffChunk("LIST", "xyz") + riffChunk("data", "abcdefgh"));
  const auto imported = resources::importSection(bytesOf(longer), s);
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(text(*imported), "abcdefgh");

  // The import does not convert. The file itself is well formed and differs from the section only
  // in its rate.
  const auto resampled = resources::importSection(bytesOf(wavFile(1, 16, 44100, "abcd")), s);
  ASSERT_FALSE(resampled);
  EXPECT_EQ(resampled.error().message, "WAV format must remain 22050 Hz, 1 channel(s), 16-bit PCM");
  // Four bytes are one whole stereo frame, so the file decodes and the channel count alone is
  // refused.
  const auto stereo = resources::importSection(bytesOf(wavFile(2, 16, 22050, "abcd")), s);
  ASSERT_FALSE(stereo);
  EXPECT_EQ(stereo.error().message, "WAV format must remain 22050 Hz, 1 channel(s), 16-bit PCM");
  // The chunks of the section's footer (a loop) follow the samples.
  resources::section looped = s;
  // The footer holds a complete chunk with its header. The export must count it in the RIFF size
  // too, since the result is compared byte for byte with a looped file.
  looped.Footer = bytesOf(smplChunk(22050, 0, 1));
  const auto withLoop = resources::exportSection(bytesOf("abcd"), looped);
  ASSERT_TRUE(withLoop) << withLoop.error().message;
  EXPECT_EQ(text(*withLoop), loopedWavFile(1, 16, 22050, "abcd", 0, 1));

  // A decoding error reaches the caller of the import with its message unchanged.
  const auto broken = resources::importSection(bytesOf("RIFF"), s);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "expected PCM RIFF/WAVE");
}

}  // namespace
