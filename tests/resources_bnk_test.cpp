// BNK sound banks through the package's public functions: PT headers and
// their property codes, cutting a bank into sample sections with their
// fixups, packing unchanged and resized samples, and hostile bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "resources/project/project.hpp"
#include "resources/sound/bnk.hpp"
#include "tests/support/project_helpers.hpp"
#include "tests/support/sound_fixtures.hpp"

namespace {

using resources::files;
using namespace testing_support;

// Start of the sample data in the engine bank. Audio offsets in PT headers count from the start of
// the file, so they are written as kPool plus a distance.
constexpr std::uint32_t kPool = 512;

// Parses the header as if it were a whole file, so the reported positions count from its first
// byte.
std::vector<resources::audioStream> streamsOf(const std::string& header) {
  const auto streams = resources::parsePT(bytesOf(header), 0,
                                          static_cast<std::int64_t>(header.size()), "sample_000");
  EXPECT_TRUE(streams) << streams.error().message;
  return streams ? *streams : std::vector<resources::audioStream>{};
}

// The start can be set apart from the header's real beginning, to try positions outside it.
std::string ptError(const std::string& header, std::int64_t start = 0) {
  const auto streams = resources::parsePT(bytesOf(header), start,
                                          static_cast<std::int64_t>(header.size()), "sample_004");
  EXPECT_FALSE(streams);
  return streams ? std::string() : streams.error().message;
}

// A manifest that cannot be read fails the test and yields an empty project, so callers go on to
// their own checks.
resources::project manifestOf(const files& projectFiles) {
  auto manifest = resources::readManifest(projectFiles.at(".zelkresource.json"));
  EXPECT_TRUE(manifest) << manifest.error().message;
  return manifest ? *manifest : resources::project{};
}

std::string pack(const files& projectFiles) {
  auto packed = resources::Pack("bnk", projectFiles);
  EXPECT_TRUE(packed) << packed.error().message;
  return packed ? text(*packed) : std::string();
}

// The message comes back with the "bnk: " prefix that Extract adds, unlike those of Validate and
// Pack.
std::string extractError(const std::string& bank) {
  const auto projectFiles = resources::Extract("bnk", bytesOf(bank));
  EXPECT_FALSE(projectFiles);
  return projectFiles ? std::string() : projectFiles.error().message;
}

// A bank of engine sounds as the cars carry them, in its layout before and
// after the first sample changes length:
//   slot 0: mono 16-bit 22050 Hz (all defaults), looped whole;
//   slot 1: empty;
//   slot 2: stereo 8-bit 11025 Hz with a partial loop, and an EA ADPCM
//           alternate stream padded to four bytes;
//   slot 3: mono 16-bit with its data offset in three bytes and its sample
//           count in two;
//   slot 4: the data of slot 0 again.
// Two bytes no field names lie behind slot 2's samples and behind the last.
struct EngineLayout {
  // 200 bytes are 100 samples of 16 bits. A test that changes this length must set the three
  // offsets below to match.
  std::string idle = filler(200, 1);
  // The offsets follow from the sizes before them: 512 + 200 = 712, then 102 bytes of samples and
  // two unnamed bytes lead to 816, and 32 bytes of ADPCM to 848.
  std::uint32_t second = kPool + 200;
  std::uint32_t adpcm = kPool + 304;
  std::uint32_t last = kPool + 336;
  // Zero bytes that packing puts between the first and the second sample.
  std::string alignment{};
};

// 51 frames of two 8-bit channels.
const std::string kSecond = filler(102, 2);
// The two padding bytes are not zero, so the test notices if they are dropped or rewritten.
const std::string kADPCM = filler(30, 3) + "\xAA\xBB";
// Seven 16-bit samples, as the header of slot 3 states.
const std::string kLast = filler(14, 4);

// Rebuilds the whole bank from a layout, so a packed bank can be compared with the complete
// expected file and not only with the fields that changed.
std::string engineBank(const EngineLayout& layout) {
  const auto idleCount = static_cast<std::uint32_t>(layout.idle.size() / 2);
  // The loop length equals the sample count, so the sound loops as a whole and both values must
  // change together when the sample does.
  const std::string idle =
      ptHeader(ptAudio(kPool, idleCount, ptProperty(0x87, idleCount) + ptProperty(0x86, 0, 2)));
  // The loop covers 10 of the 51 frames. Behind 0xFE follows the second stream of the same slot,
  // with codec 7.
  const std::string second = ptHeader(
      ptAudio(layout.second, 51,
              ptProperty(0x82, 2, 1) + ptProperty(0x92, 1, 1) + ptProperty(0x84, 11025, 2) +
                  ptProperty(0x86, 5, 1) + ptProperty(0x87, 10, 1)) +
      "\xFE" + ptAudio(layout.adpcm, 60, ptProperty(0x83, 7, 1)));
  // Written out by hand because the usual block uses four-byte values, and this one is meant to
  // have an offset of three bytes and a count of two.
  const std::string last = ptHeader("\xFD" + ptProperty(0x88, layout.last, 3) +
                                    ptProperty(0x85, 7, 2) + ptProperty(0x8A, 0, 1));
  // Has no loop but the same data and format as slot 0, so it shares that slot's section while
  // keeping an offset and a count of its own to update.
  const std::string alias = ptHeader(ptAudio(kPool, idleCount));
  return bnkFile(
      {idle, "", second, last, alias}, kPool,
      layout.idle + layout.alignment + kSecond + "\x5A\xA5" + kADPCM + kLast + "\x33\xCC");
}

// --- PT headers ----------------------------------------------------------------

TEST(PtHeader, ReadsEveryPropertyOfTheAudioBlocksBigEndian) {
  // Only properties between 0xFD and 0x8A belong to the stream. The rate of 8000 comes before the
  // block opens and the codec 7 after 0x8A has closed it, so neither is in the result.
  const std::string header = std::string("PT\0\0", 4) + ptProperty(0x84, 8000, 2) + "\xFD" +
                             ptProperty(0x82, 2, 1) + ptProperty(0x84, 44100, 3) +
                             ptProperty(0x85, 0x01020304, 4) + ptProperty(0x99, 0, 0) +
                             ptProperty(0x8A, 1, 1) + ptProperty(0x83, 7, 1) + "\xFF";
  const auto streams = streamsOf(header);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].name, "sample_000");
  // A position is that of the value itself, behind its key and length bytes: 0xFD is byte 8, the
  // key 0x82 byte 9, its length byte 10 and the value byte 11. A property of zero bytes has the
  // value 0 and the position where its value would be.
  const std::map<std::uint8_t, resources::ptValue> expected = {
      {0x82, {.value = 2, .position = 11, .width = 1}},
      {0x84, {.value = 44100, .position = 14, .width = 3}},
      {0x85, {.value = 0x01020304, .position = 19, .width = 4}},
      {0x99, {.value = 0, .position = 25, .width = 0}},
      {0x8A, {.value = 1, .position = 27, .width = 1}},
  };
  // The rate before the block and the codec after 0x8A are skipped.
  EXPECT_EQ(streams[0].fields, expected);
  // A property the header lacks still has an answer: a plain zero value for the codec, and 2 for
  // 0x92, which makes 16-bit samples the default.
  EXPECT_EQ(resources::streamProperty(streams[0], 0x83), resources::ptValue{});
  EXPECT_EQ(resources::streamProperty(streams[0], 0x92).value, 2);
}

TEST(PtHeader, AlternateStreamsFollowTheSlotsName) {
  const auto streams = streamsOf(ptHeader(ptAudio(600, 4) + "\xFE" + ptAudio(700, 5)));
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].name, "sample_000");
  EXPECT_EQ(streams[1].name, "sample_000_alt1");
  EXPECT_EQ(streams[1].fields.at(0x88).value, 700);
  // 0xFE ends the audio block: the property behind it is not the new stream's.
  const auto skipped = streamsOf(ptHeader("\xFD\xFE" + ptProperty(0x85, 9, 1)));
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_TRUE(skipped[1].fields.empty());
  // Every 0xFE opens another stream after the first, so 15 of them give 16, the most allowed. The
  // next test shows 16 of them refused.
  EXPECT_EQ(streamsOf(ptHeader(std::string(15, '\xFE'))).size(), 16u);
}

TEST(PtHeader, RefusesBrokenHeaders) {
  struct Case {
    std::string header;
    std::string message;
    std::int64_t start = 0;
  };
  // Values may be at most four bytes long, so lengths of 5 and 255 are refused whatever follows. A
  // length of 4 is refused as well when only three bytes are left. A header that runs out of bytes
  // without its 0xFF is unterminated, even if each property in it was complete.
  const std::vector<Case> cases = {
      {"PT\0", "sample_004: expected PT audio header"},
      {std::string("PX\0\0\xFF", 5), "sample_004: expected PT audio header"},
      {ptHeader(""), "sample_004: expected PT audio header", -1},
      {ptHeader(""), "sample_004: expected PT audio header", 3},
      {ptHeader(std::string(16, '\xFE')), "too many alternate audio streams"},
      {ptHeader("\xFD\xFC"), "unsupported PT command 0xfc"},
      {ptHeader("\xFD" + ptProperty(0x85, 1, 4)).substr(0, 13), "truncated PT property"},
      {ptHeader("\xFD\x85\x05" + std::string(5, '\0')), "invalid PT property length 5"},
      {ptHeader("\xFD\x85\xFF"), "invalid PT property length 255"},
      {std::string("PT\0\0\xFD\x85\x04\0\0\xFF", 10), "invalid PT property length 4"},
      {std::string("PT\0\0", 4), "unterminated PT header"},
      {std::string("PT\0\0\xFD\x85\x01\x02", 8), "unterminated PT header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ptError(c.header, c.start), c.message);
  }
}

// --- extraction ------------------------------------------------------------------

TEST(BnkBank, CutsEverySampleIntoASectionWithItsFixups) {
  const std::string bank = engineBank({});
  const files projectFiles = extractProject("bnk", bank);
  const auto manifest = manifestOf(projectFiles);

  const resources::pcm mono16{.Channels = 1, .Bits = 16, .Rate = 22050};
  const resources::pcm stereo8{.Channels = 2, .Bits = 8, .Rate = 11025};
  const std::vector<resources::section> sections = {
      {.File = "header.bin", .Offset = 0, .Size = kPool, .Encoding = "raw"},
      // A looped sample's WAV file carries the loop behind its samples.
      {.File = "sample_000.wav",
       .Offset = 512,
       .Size = 200,
       .Encoding = "wav",
       .Footer = bytesOf(smplChunk(22050, 0, 99)),
       .Audio = mono16},
      {.File = "sample_002.wav",
       .Offset = 712,
       .Size = 102,
       .Encoding = "wav",
       .Footer = bytesOf(smplChunk(11025, 5, 10)),
       .Audio = stereo8},
      {.File = "opaque_0000032e.bin", .Offset = 814, .Size = 2, .Encoding = "raw"},
      {.File = "sample_002_alt1.bin", .Offset = 816, .Size = 32, .Encoding = "raw"},
      {.File = "sample_003.wav", .Offset = 848, .Size = 14, .Encoding = "wav", .Audio = mono16},
      {.File = "opaque_0000035e.bin", .Offset = 862, .Size = 2, .Encoding = "raw"},
  };
  EXPECT_EQ(manifest.Sections, sections);

  // Positions of the values in the PT headers as ptHeader and ptAudio lay them
  // out: slot 0's header at 40, slot 2's at 78 (its alternate stream's block at
  // 122), slot 3's at 142, slot 4's at 167.
  auto big = [](std::int64_t position, std::int64_t width, std::int64_t target,
                std::int64_t divisor) {
    return resources::fixup{.Position = position,
                            .Width = width,
                            .Endian = "big",
                            .Target = target,
                            .Divisor = divisor};
  };
  // The loops are no fixups: packing moves them by the WAV files.
  const std::vector<resources::fixup> fixups = {
      big(40 + 14, 4, 512, 0),  big(40 + 20, 4, 512, 2),  big(78 + 14, 4, 712, 0),
      big(78 + 20, 4, 712, 2),  big(122 + 3, 4, 816, 0),  big(142 + 14, 3, 848, 0),
      big(142 + 19, 2, 848, 2), big(167 + 14, 4, 512, 0), big(167 + 20, 4, 512, 2),
  };
  EXPECT_EQ(manifest.Fixups, fixups);

  // The loop over the whole sample ends at its last sample (0x87 holds one
  // past it), the partial loop where 0x87 says.
  EXPECT_EQ(text(projectFiles.at("sample_000.wav")),
            loopedWavFile(1, 16, 22050, filler(200, 1), 0, 99));
  EXPECT_EQ(text(projectFiles.at("sample_002.wav")), loopedWavFile(2, 8, 11025, kSecond, 5, 10));
  EXPECT_EQ(text(projectFiles.at("sample_002_alt1.bin")), kADPCM);
  EXPECT_EQ(text(projectFiles.at("header.bin")), bank.substr(0, kPool));
  EXPECT_EQ(projectFiles.size(), sections.size() + 1);
}

TEST(BnkBank, NamesStreamsBySlotAndSharesAliasedData) {
  // Slot 1 is empty; slots 0 and 2 name the same samples in the same format.
  const std::string same = ptHeader(ptAudio(256, 8, ptProperty(0x92, 1, 1)));
  // Starts at 264, right behind the eight 8-bit samples at 256, and its four 16-bit samples fill
  // the 16-byte pool.
  const std::string other = ptHeader(ptAudio(264, 4));
  const std::string bank = bnkFile({same, "", same, other}, 256, filler(16, 5));
  const auto manifest = manifestOf(extractProject("bnk", bank));
  ASSERT_EQ(manifest.Sections.size(), 3u);
  EXPECT_EQ(manifest.Sections[1].File, "sample_000.wav");
  EXPECT_EQ(manifest.Sections[1].Size, 8);
  EXPECT_EQ(manifest.Sections[2].File, "sample_003.wav");
  // Three streams with an offset and a count each. Entries 2 and 3 belong to slot 2 and point at
  // the data first named by slot 0.
  EXPECT_EQ(manifest.Fixups.size(), 6u);
  EXPECT_EQ(manifest.Fixups[2].Target, 256);
  EXPECT_EQ(manifest.Fixups[3].Target, 256);

  // Four 16-bit samples cover the same eight bytes as the eight 8-bit ones, but a single WAV file
  // cannot have both formats, so the bank is refused.
  const std::string deeper = ptHeader(ptAudio(256, 4));
  EXPECT_EQ(extractError(bnkFile({same, deeper}, 256, filler(16, 5))),
            "bnk: aliased BNK streams have incompatible formats");
}

TEST(BnkBank, SlotsSharingAPtHeaderShareItsSampleAndFixups) {
  // Slot 1 names slot 0's header (at 28, four bytes behind slot 1 itself).
  const std::string header = ptHeader(ptAudio(256, 4));
  std::string bank = bnkFile({header, header}, 256, filler(8, 5));
  // A slot holds a distance from its own position. Slot 1 lies at 24, so 4 leads to 28, where the
  // header of slot 0 begins.
  bank.replace(24, 4, le32(4));
  const files projectFiles = extractProject("bnk", bank);
  const auto manifest = manifestOf(projectFiles);
  ASSERT_EQ(manifest.Sections.size(), 2u);
  EXPECT_EQ(manifest.Sections[1].File, "sample_000.wav");
  // The shared header is counted once. A second pair of fixups would name the same positions
  // again.
  EXPECT_EQ(manifest.Fixups.size(), 2u);
  EXPECT_EQ(pack(projectFiles), bank);

  files edited = projectFiles;
  edited["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, filler(12, 6)));
  const std::string packed = pack(edited);
  // 12 bytes are six samples, written into the one count both slots use.
  EXPECT_EQ(packed.substr(28 + 20, 4), be32(6));
}

TEST(BnkBank, AStreamWithoutSamplesKeepsItsOffsetFixup) {
  // A stream of no samples at the end of the file, and one with defaults only.
  const std::string bank = bnkFile(
      {ptHeader(ptAudio(264, 4)), ptHeader(ptAudio(272, 0)), ptHeader("\xFD")}, 256, filler(16, 6));
  const files projectFiles = extractProject("bnk", bank);
  const auto manifest = manifestOf(projectFiles);
  // The eight bytes from 256 to 264 belong to no stream, yet they get no section of their own.
  ASSERT_EQ(manifest.Sections.size(), 2u);
  EXPECT_EQ(manifest.Sections[1].File, "sample_000.wav");
  ASSERT_EQ(manifest.Fixups.size(), 3u);
  // 272 is the end of the file, which is a valid place for a stream of no samples. With nothing to
  // count, it gets an offset fixup only.
  EXPECT_EQ(manifest.Fixups[2].Target, 272);
  EXPECT_EQ(manifest.Fixups[2].Divisor, 0);

  // Growing the sample moves the end of the file, and that offset with it.
  files edited = projectFiles;
  edited["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, filler(12, 7)));
  const std::string packed = pack(edited);
  ASSERT_EQ(packed.size(), bank.size() + 4);
  // The sample grows from 8 to 12 bytes, so the end moves from 272 to 276, and the pool size
  // stored at byte 12 from 16 to 20.
  EXPECT_EQ(packed.substr(static_cast<std::size_t>(manifest.Fixups[2].Position), 4), be32(276));
  EXPECT_EQ(packed.substr(12, 4), le32(20));
}

// Each bank starts out valid and has one thing broken. In the file the version is at byte 4, the
// slot count at 6, the pool's position at 8, its size at 12 and the slots from 20 on.
TEST(BnkBank, RefusesHostileBanks) {
  const std::string good = ptHeader(ptAudio(256, 4));
  std::string versionFive = bnkFile({good}, 256, filler(8));
  versionFive[4] = 5;
  std::string manySlots = bnkFile({good}, 256, filler(8));
  // 65535 slots would need 262140 bytes of directory, far more than the file has.
  manySlots.replace(6, 2, le16(0xFFFF));
  std::string poolBeyond = bnkFile({good}, 256, filler(8));
  poolBeyond.replace(8, 4, le32(0xFFFFFFF0));
  std::string poolInDirectory = bnkFile({good, good}, 256, filler(8));
  // Two slots end at 28, so a pool at 24 would overlap the directory.
  poolInDirectory.replace(8, 4, le32(24));
  std::string poolSize = bnkFile({good}, 256, filler(8));
  // One byte more than the pool really holds.
  poolSize.replace(12, 4, le32(9));
  std::string intoDirectory = bnkFile({good, good}, 256, filler(8));
  // Slot 1 lies at 24, so it points at 26, inside the directory that ends at 28.
  intoDirectory.replace(24, 4, le32(2));
  std::string intoPool = bnkFile({good}, 256, filler(8));
  // Leads exactly to 256, the first byte that is no longer in the header pool.
  intoPool.replace(20, 4, le32(256 - 20));
  std::string wraps = bnkFile({good}, 256, filler(8));
  // In 32 bits 20 + 0xFFFFFFFF would wrap round to 19 and look like a small position, so the sum
  // has to be made in a wider type.
  wraps.replace(20, 4, le32(0xFFFFFFFF));
  const std::string deep = ptHeader(ptAudio(256, 4, ptProperty(0x92, 3, 1)));
  const std::string fast = ptHeader(ptAudio(256, 4, ptProperty(0x84, 384001, 4)));
  const std::string mute = ptHeader(ptAudio(256, 4, ptProperty(0x82, 0, 1)));
  // The sample has four frames, so a loop that starts at 5 lies outside, as does one of length 5
  // in the next bank.
  const std::string loop = ptHeader(ptAudio(256, 4, ptProperty(0x86, 5, 1)));
  const std::string loopLength = ptHeader(ptAudio(256, 4, ptProperty(0x87, 5, 1)));
  const std::string codec = ptHeader(ptAudio(256, 4, ptProperty(0x83, 2, 1)));
  // Starts at 264, the end of the file, which leaves no bytes for the codec. Plain PCM may sit
  // there if it has no samples.
  const std::string adpcmAtEnd = ptHeader(ptAudio(264, 4, ptProperty(0x83, 7, 1)));
  // At four bytes a frame this count comes to nearly 16 GiB, which no longer fits 32 bits and must
  // not wrap to a small size.
  const std::string huge = ptHeader(ptAudio(256, 0xFFFFFFFF, ptProperty(0x82, 2, 1)));
  // One byte before the pool, and in the next bank one byte past the end of the file.
  const std::string beforePool = ptHeader(ptAudio(255, 4));
  const std::string pastEnd = ptHeader(ptAudio(265, 0));
  // Starts at 260, in the middle of the first stream's eight bytes. A sample ends where the next
  // one begins, so the first stream is the one reported as truncated.
  const std::string next = ptHeader(ptAudio(260, 2));
  struct Case {
    std::string bank;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"BNKl" + le16(4), "expected little-endian BNKl version 4"},
      {"BNKb" + bnkFile({good}, 256, filler(8)).substr(4), "expected little-endian BNKl version 4"},
      {versionFive, "expected little-endian BNKl version 4"},
      {manySlots, "BNK directory or data pool outside file"},
      {poolBeyond, "BNK directory or data pool outside file"},
      {poolInDirectory, "BNK directory or data pool outside file"},
      {poolSize, "BNK directory or data pool outside file"},
      {intoDirectory, "BNK stream 1 header points outside header pool"},
      {intoPool, "BNK stream 0 header points outside header pool"},
      {wraps, "BNK stream 0 header points outside header pool"},
      {bnkFile({"", std::string("PX\0\0\xFF", 5)}, 256, filler(8)),
       "sample_001: expected PT audio header"},
      {bnkFile({ptHeader("\xFD\xFC")}, 256, filler(8)), "unsupported PT command 0xfc"},
      {bnkFile({beforePool}, 256, filler(8)), "sample_000: audio data points outside pool"},
      {bnkFile({pastEnd}, 256, filler(8)), "sample_000: audio data points outside pool"},
      {bnkFile({deep}, 256, filler(8)),
       "sample_000: unsupported channel count, sample depth or rate"},
      {bnkFile({fast}, 256, filler(8)),
       "sample_000: unsupported channel count, sample depth or rate"},
      {bnkFile({mute}, 256, filler(8)),
       "sample_000: unsupported channel count, sample depth or rate"},
      {bnkFile({loop}, 256, filler(8)), "sample_000: loop lies outside audio samples"},
      {bnkFile({loopLength}, 256, filler(8)), "sample_000: loop lies outside audio samples"},
      {bnkFile({codec}, 256, filler(8)), "sample_000: unsupported BNK audio codec 0x2"},
      {bnkFile({good, adpcmAtEnd}, 256, filler(8)), "sample_001: empty EA ADPCM payload"},
      {bnkFile({huge}, 256, filler(8)), "sample_000: truncated PCM samples"},
      {bnkFile({good, next}, 256, filler(8)), "sample_000: truncated PCM samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(extractError(c.bank), "bnk: " + c.message);
    // Validate must refuse the same banks for the same reasons, only without the prefix.
    const auto valid = resources::Validate("bnk", bytesOf(c.bank), 0);
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.error().message, c.message);
  }
}

// Community tools insert the last PT header 4 bytes before a pool they laid
// out before (see insertedHeaderBank). Only that shape may run into the pool.
TEST(BnkBank, RefusesHeadersRunningIntoThePoolOutsideTheInsertedShape) {
  const auto bank = [](std::uint32_t first, std::uint32_t count) {
    return insertedHeaderBank(
        {ptHeaderOfSize(ptAudio(first, count), 32), ptHeaderOfSize(ptAudio(88, 4), 32)}, 64,
        filler(32, 3));
  };
  ASSERT_TRUE(resources::Extract("bnk", bytesOf(bank(64, 12))));
  // An inserted header and the zero bytes (0 to 3) up to the 4-byte boundary,
  // which the first sample holds with it.
  for (const std::size_t size : {30u, 31u, 32u, 33u}) {
    SCOPED_TRACE(size);
    const std::size_t padded = (size + 3) / 4 * 4;
    const std::string inserted = insertedHeaderBank(
        {ptHeaderOfSize(ptAudio(64, 12), 32), ptHeaderOfSize(ptAudio(88, 4), size)}, 64,
        filler(32, 3));
    ASSERT_EQ(inserted.size(), 60 + padded + 4 + 32);
    const files projectFiles = extractProject("bnk", inserted);
    const auto manifest = manifestOf(projectFiles);
    ASSERT_GE(manifest.Sections.size(), 2u);
    EXPECT_EQ(text(manifest.Sections[1].Header), inserted.substr(64, padded - 4));
    EXPECT_EQ(pack(projectFiles), inserted);
  }
  std::string padNotZero = insertedHeaderBank(
      {ptHeaderOfSize(ptAudio(64, 12), 32), ptHeaderOfSize(ptAudio(88, 4), 31)}, 64, filler(32, 3));
  padNotZero[91] = '\x01';
  // A header that would need 4 pad bytes is not of the inserted shape.
  std::string fourShort = insertedHeaderBank(
      {ptHeaderOfSize(ptAudio(64, 12), 32), ptHeaderOfSize(ptAudio(88, 4), 28)}, 64, filler(32, 3));
  fourShort.replace(12, 4, le32(28));
  std::string toTheEnd = bank(64, 12);
  // The inserted header loses its end key and runs through the file.
  toTheEnd[91] = '\x80';
  std::string longer = bank(64, 12);
  longer.replace(12, 4, le32(36));
  struct Case {
    std::string bank;
    std::string message;
  };
  const std::vector<Case> cases = {
      {toTheEnd, "unterminated PT header"},
      {padNotZero, "unterminated PT header"},
      {fourShort, "unterminated PT header"},
      {longer, "unterminated PT header"},
      {bank(60, 14), "sample_000: audio data points outside pool"},
      {bank(68, 10), "BNK PT header runs into the data pool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(extractError(c.bank), "bnk: " + c.message);
  }
}

// --- packing ---------------------------------------------------------------------

TEST(BnkBank, PacksAnUnchangedBankByteForByte) {
  // Covers shared data, a padded stream, unnamed bytes and values of two, three and four bytes in
  // a single comparison.
  const std::string bank = engineBank({});
  EXPECT_EQ(pack(extractProject("bnk", bank)), bank);
}

TEST(BnkBank, ALongerOrShorterSampleMovesTheLaterOnesAndRewritesTheHeaders) {
  const std::string bank = engineBank({});
  const files projectFiles = extractProject("bnk", bank);

  // 103 samples: the next sample starts on a multiple of four again, two zero
  // bytes behind.
  files longer = projectFiles;
  // 206 bytes would end at 718, and two zeros bring the next sample to 720, which is kPool + 208.
  // All later offsets therefore move by 8, not by 6.
  const std::string grown = filler(206, 8);
  longer["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, grown));
  EXPECT_EQ(pack(longer), engineBank({.idle = grown,
                                      .second = kPool + 208,
                                      .adpcm = kPool + 312,
                                      .last = kPool + 344,
                                      .alignment = std::string(2, '\0')}));

  files shorter = projectFiles;
  // 100 bytes end at 612, already a multiple of four, so no zeros are added and the later offsets
  // move back by 100.
  const std::string shrunk = filler(100, 9);
  shorter["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, shrunk));
  EXPECT_EQ(
      pack(shorter),
      engineBank(
          {.idle = shrunk, .second = kPool + 100, .adpcm = kPool + 204, .last = kPool + 236}));

  // The last sample may grow too; its two-byte count follows.
  files last = projectFiles;
  last["sample_003.wav"] = bytesOf(wavFile(1, 16, 22050, filler(40, 10)));
  const std::string packed = pack(last);
  // The sample grows from 14 to 40 bytes; the two unnamed bytes behind it still close the file.
  ASSERT_EQ(packed.size(), bank.size() + 26);
  EXPECT_EQ(packed.substr(142 + 19, 2), std::string("\0\x14", 2));
  EXPECT_EQ(packed.substr(12, 4), le32(static_cast<std::uint32_t>(packed.size() - kPool)));
}

// One looped mono 16-bit sample at 256, its loop start and end in width
// bytes each (the end's value at 54 for width 2).
std::string loopedBank(std::uint32_t count, StatedLoop loop, const std::string& samples,
                       std::size_t width = 2) {
  return bnkFile(
      {ptHeader(ptAudio(256, count,
                        ptProperty(0x86, loop.start, width) + ptProperty(0x87, loop.end, width)))},
      256, samples);
}

// 0x87 is the loop's last sample. After a change of length a loop that ended
// at the old last sample, or one past it, ends there again; any other loop
// stays and must fit.
TEST(BnkBank, LoopsFollowTheSamplesLength) {
  struct Case {
    std::uint32_t count;
    StatedLoop loop;
    std::uint32_t frames;
    std::uint32_t end;
    std::string error{};
  };
  const std::vector<Case> cases = {
      {100, {10, 100}, 120, 120},
      {100, {10, 100}, 50, 50},
      {100, {10, 99}, 120, 119},
      {100, {10, 99}, 50, 49},
      {100, {10, 60}, 80, 60},
      {100, {60, 80}, 99, 80},
      // Start + 0x87 beyond the count, as in the game's banks: an end, not a
      // length.
      {100, {70, 90}, 95, 90},
      {100, {10, 60}, 50, 0, "sample_000.wav: loop 10 to 60 does not fit its length of 50 samples"},
      {100, {60, 99}, 50, 0, "sample_000.wav: loop 60 to 49 does not fit its length of 50 samples"},
      {100, {10, 99}, 0, 0, "sample_000.wav: loop 10 to -1 does not fit its length of 0 samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.loop.end) + " " + std::to_string(c.frames));
    const std::string bank = loopedBank(c.count, c.loop, filler(2 * c.count, 1));
    files edited = extractProject("bnk", bank);
    const std::string samples = filler(2 * c.frames, 2);
    edited["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, samples));
    const auto packed = resources::Pack("bnk", edited);
    if (!c.error.empty()) {
      ASSERT_FALSE(packed);
      EXPECT_EQ(packed.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(packed) << packed.error().message;
    EXPECT_EQ(text(*packed), loopedBank(c.frames, {c.loop.start, c.end}, samples));
  }

  // An end that its width cannot hold any more.
  files narrow = extractProject("bnk", loopedBank(200, {10, 199}, filler(400, 1), 1));
  narrow["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, filler(600, 2)));
  const auto packed = resources::Pack("bnk", narrow);
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().message,
            "sample_000.wav: loop 10 to 299 cannot be written into the PT header");

  // A loop start without an end is named by itself.
  files startOnly = extractProject(
      "bnk", bnkFile({ptHeader(ptAudio(256, 100, ptProperty(0x86, 70, 2)))}, 256, filler(200, 1)));
  startOnly["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, filler(100, 2)));
  const auto refused = resources::Pack("bnk", startOnly);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "sample_000.wav: loop start 70 does not fit its length of 50 samples");
}

// A project extracted before loops were WAV chunks follows an end one past
// the last sample by a fixup; packing leaves what that fixup wrote.
TEST(BnkBank, AnOlderProjectsLoopFixupStaysAsWritten) {
  const std::string bank = loopedBank(100, {10, 100}, filler(200, 1));
  files older = extractProject("bnk", bank);
  auto manifest = manifestOf(older);
  manifest.Fixups.push_back(
      {.Position = 54, .Width = 2, .Endian = "big", .Target = 256, .Divisor = 2});
  manifest.Sections[1].Footer.clear();
  const std::string json = resources::manifestJSON(manifest);
  older[".zelkresource.json"] = bytesOf(json);
  const std::string samples = filler(198, 2);
  older["sample_000.wav"] = bytesOf(wavFile(1, 16, 22050, samples));
  EXPECT_EQ(pack(older), loopedBank(99, {10, 99}, samples));
}

// A smpl loop other than the extracted one is the bank's new loop; a WAV file
// without one, or with the extracted one, keeps the bank's.
TEST(BnkBank, TakesTheLoopOfTheWavFile) {
  const std::string bank = loopedBank(100, {10, 100}, filler(200, 1));
  const files projectFiles = extractProject("bnk", bank);
  const std::string samples = filler(200, 1);
  const auto withLoop = [&samples](std::uint32_t start, std::uint32_t end) {
    return bytesOf(riffWave(riffChunk("fmt ", pcmFormat(1, 16, 22050)) +
                            riffChunk("data", samples) + smplChunk(22050, start, end)));
  };
  struct Case {
    common::ByteVector wav;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {withLoop(10, 99), bank},
      {bytesOf(wavFile(1, 16, 22050, samples)), bank},
      {withLoop(20, 99), loopedBank(100, {20, 100}, samples)},
      {withLoop(10, 50), loopedBank(100, {10, 50}, samples)},
      {withLoop(0, 0), loopedBank(100, {0, 0}, samples)},
  };
  for (const Case& c : cases) {
    files edited = projectFiles;
    edited["sample_000.wav"] = c.wav;
    EXPECT_EQ(pack(edited), c.expected);
  }

  // A project without the extracted loop takes any smpl loop.
  auto manifest = manifestOf(projectFiles);
  manifest.Sections[1].Footer.clear();
  files older = projectFiles;
  older[".zelkresource.json"] = bytesOf(resources::manifestJSON(manifest));
  older["sample_000.wav"] = withLoop(10, 99);
  EXPECT_EQ(pack(older), loopedBank(100, {10, 99}, samples));

  // A sample without loop properties has no room for one.
  files unlooped = extractProject("bnk", bnkFile({ptHeader(ptAudio(256, 100))}, 256, samples));
  unlooped["sample_000.wav"] = withLoop(10, 50);
  const auto packed = resources::Pack("bnk", unlooped);
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().message,
            "sample_000.wav: loop 10 to 50 cannot be written into the PT header");
}

TEST(BnkBank, RefusesSamplesThatCannotBePacked) {
  const files projectFiles = extractProject("bnk", engineBank({}));
  struct Case {
    std::string file;
    std::string content;
    std::string message;
  };
  const std::vector<Case> cases = {
      // Recordings outside what is converted (11,025 to 96,000 Hz) keep their refusal.
      {"sample_000.wav", wavFile(1, 16, 8000, "abcd"),
       "sample_000.wav: WAV format must remain 22050 Hz, 1 channel(s), 16-bit PCM"},
      {"sample_002.wav", wavFile(1, 8, 192000, "abcd"),
       "sample_002.wav: WAV format must remain 11025 Hz, 2 channel(s), 8-bit PCM"},
      {"sample_002_alt1.bin", "abcd",
       "sample_002_alt1.bin: changing section size is not supported (32 -> 4)"},
      {"sample_000.wav", "RIFF", "sample_000.wav: expected PCM RIFF/WAVE"},
      // 2^16 samples do not fit the two-byte count.
      {"sample_003.wav", wavFile(1, 16, 22050, std::string(0x20000, 'x')),
       "resource fixup at 0xa1 cannot be represented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    files edited = projectFiles;
    edited[c.file] = bytesOf(c.content);
    const auto packed = resources::Pack("bnk", edited);
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error().message, c.message);
  }
}

}  // namespace
