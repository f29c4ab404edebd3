// bnk extract and pack, and sound banks inside car archives with viv extract
// --sub and viv pack --sub, through the real binary on banks laid out by hand:
// unchanged banks, replaced samples of another length, banks of the shape
// community tools write (small and at real size), and broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/support/sound_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Hands the temporary directory to runTrakker, so that relative names in the arguments, such as
// engine.bnk, mean the files a test laid out there.
RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// File offset of the sample pool in the banks of engineBank. Stream offsets count from the start
// of the file, so a stream 120 bytes into the pool is given as kPool + 120.
constexpr std::uint32_t kPool = 256;

// An engine bank: slot 0 mono 16-bit 22050 Hz looped whole, slot 1 empty,
// slot 2 stereo 8-bit 44100 Hz (its rate in three bytes) with an EA ADPCM
// alternate stream, and bytes that no field names between and behind them.
std::string engineBank(const std::string& idle, std::uint32_t idleLoop, std::uint32_t second,
                       std::uint32_t adpcm, const std::string& alignment = {}) {
  // A mono 16-bit sample takes two bytes, so the 120 bytes of the original idle recording count as
  // 60 samples.
  const auto idleCount = static_cast<std::uint32_t>(idle.size() / 2);
  const std::string first =
      ptHeader(ptAudio(kPool, idleCount, ptProperty(0x87, idleLoop) + ptProperty(0x86, 3, 2)));
  // 25 stereo frames at 8 bits take 50 bytes, the filler(50, 2) of the pool. The byte 0xFE stands
  // between the main stream's properties and those of the alternate stream.
  const std::string stereo = ptHeader(
      ptAudio(second, 25,
              ptProperty(0x82, 2, 1) + ptProperty(0x92, 1, 1) + ptProperty(0x84, 44100, 3)) +
      "\xFE" + ptAudio(adpcm, 40, ptProperty(0x83, 7, 1)));
  // The callers' offsets must agree with this order: idle, alignment, 50 stereo bytes, two unnamed
  // bytes, ADPCM. The ADPCM stream therefore lies 52 bytes behind the stereo one. The empty string
  // keeps slot 1 in the directory, so the stereo sample stays slot 2.
  return bnkFile({first, "", stereo}, kPool,
                 idle + alignment + filler(50, 2) + "\x11\x22" + filler(20, 3) + "\x7E");
}

// The 120 idle bytes need no alignment, so the stereo stream starts at kPool + 120 and the ADPCM
// stream at kPool + 120 + 50 + 2 = kPool + 172.
std::string originalBank() {
  return engineBank(filler(120, 1), 60, kPool + 120, kPool + 172);
}

TEST(SoundCommands, BnkExtractThenPackGivesTheBankBack) {
  TempDir dir;
  const std::string bank = originalBank();
  writeText(dir.path() / "engine.bnk", bank);

  RunResult result = trakker(dir, {"bnk", "extract", "engine.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "extracted engine.bnk to engine.bnk.d\n");
  EXPECT_EQ(result.err, "");
  const fs::path project = dir.path() / "engine.bnk.d";
  // Slot 1 is empty, so there is no sample_001 and the file numbers keep to the slots. The opaque
  // file is named by its offset in hex: 256 + 120 + 50 = 426 = 0x1aa, where the bytes 11 22 lie.
  EXPECT_EQ(filesIn(project),
            (std::vector<std::string>{".zelkresource.json", "header.bin", "opaque_000001aa.bin",
                                      "sample_000.wav", "sample_002.wav", "sample_002_alt1.bin"}));
  EXPECT_EQ(readText(project / "sample_000.wav"), wavFile(1, 16, 22050, filler(120, 1)));
  EXPECT_EQ(readText(project / "sample_002.wav"), wavFile(2, 8, 44100, filler(50, 2)));
  EXPECT_EQ(readText(project / "sample_002_alt1.bin"), filler(20, 3) + "\x7E");

  // With the bank gone, pack has to rebuild it from the project, and the file read below cannot be
  // the old one. Without -o the output name is the project's without its .d.
  fs::remove(dir.path() / "engine.bnk");
  result = trakker(dir, {"bnk", "pack", "engine.bnk.d"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "packed " + project.string() + " into " + (dir / "engine.bnk") + " (" +
                            std::to_string(bank.size()) + " bytes)\n");
  // Comparing inside EXPECT_TRUE keeps a failure from printing two binary banks.
  EXPECT_TRUE(readText(dir.path() / "engine.bnk") == bank);
}

TEST(SoundCommands, BnkPackStoresRecordingsOfAnotherLength) {
  TempDir dir;
  writeText(dir.path() / "engine.bnk", originalBank());
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "engine"}).status, 0);

  // A recording as an audio editor saves it, with a LIST chunk of odd size.
  const std::string longer = filler(130, 4);
  // The LIST body INFOa has 5 bytes. RIFF pads an odd chunk to an even length, so a reader that
  // steps by the stated size alone would miss the data chunk by one byte.
  writeText(dir.path() / "engine/sample_000.wav",
            riffWave(riffChunk("fmt ", pcmFormat(1, 16, 22050)) + riffChunk("LIST", "INFOa") +
                     riffChunk("data", longer)));
  // The 130 bytes end at 256 + 130 = 386, so two zero bytes carry the stereo stream to 388 = kPool
  // + 132. The ADPCM stream follows 52 bytes later, at kPool + 184.
  RunResult result = trakker(dir, {"bnk", "pack", "engine", "-o", "longer.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  // 65 samples, a loop over all of them, the next sample on a multiple of four.
  EXPECT_TRUE(readText(dir.path() / "longer.bnk") ==
              engineBank(longer, 65, kPool + 132, kPool + 184, std::string(2, '\0')));

  // 40 bytes are 20 samples and end at 296, already a multiple of four, so no alignment is needed.
  // The loop shrinks to 20 along with the recording.
  const std::string shorter = filler(40, 5);
  writeText(dir.path() / "engine/sample_000.wav", wavFile(1, 16, 22050, shorter));
  result = trakker(dir, {"bnk", "pack", "engine", "-o", "shorter.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "shorter.bnk") ==
              engineBank(shorter, 20, kPool + 40, kPool + 92));

  // The packed bank extracts into the recording again.
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "shorter.bnk"}).status, 0);
  EXPECT_EQ(readText(dir.path() / "shorter.bnk.d/sample_000.wav"), wavFile(1, 16, 22050, shorter));
}

TEST(SoundCommands, VivSubExtractsAndPacksTheBankOfACar) {
  TempDir dir;
  const std::string bank = originalBank();
  writeCarArchive(dir.path() / "car00", {{"carp.txt", "mass(kg)=1230\n"}, {"engine.bnk", bank}});
  const std::string archive = readText(dir.path() / "car00/car.viv");

  // With --sub the entry engine.bnk becomes a project directory of that name inside the car's
  // project, in place of a plain file.
  RunResult result = trakker(dir, {"viv", "extract", "car00/car.viv", "-o", "car", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  const fs::path project = dir.path() / "car/engine.bnk";
  ASSERT_TRUE(fs::is_directory(project));
  EXPECT_EQ(readText(project / "sample_002.wav"), wavFile(2, 8, 44100, filler(50, 2)));
  result = trakker(dir, {"viv", "pack", "car", "-o", "same.viv", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "same.viv") == archive);

  const std::string longer = filler(130, 4);
  writeText(project / "sample_000.wav", wavFile(1, 16, 22050, longer));
  result = trakker(dir, {"viv", "pack", "car", "-o", "edited.viv", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Reads the one entry back, so that it can be compared with the bank that bnk pack has to give
  // for the same 130-byte recording.
  result = trakker(dir, {"viv", "read", "edited.viv", "engine.bnk", "-o", "edited.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "edited.bnk") ==
              engineBank(longer, 65, kPool + 132, kPool + 184, std::string(2, '\0')));
}

// Extraction writes its files in batches of a bounded number of open files;
// a bank of more samples than one batch holds comes out whole and packs back.
TEST(SoundCommands, BnkOfManySamplesExtractsAndPacksBack) {
  TempDir dir;
  constexpr std::uint32_t kStreams = 70;
  constexpr std::uint32_t kManyPool = 4096;
  std::vector<std::string> slots;
  std::string pool;
  // Slot i holds two 16-bit samples, four bytes, at kManyPool + 4 * i, so the streams touch and
  // leave no opaque bytes between them.
  for (std::uint32_t i = 0; i < kStreams; ++i) {
    slots.push_back(ptHeader(ptAudio(kManyPool + 4 * i, 2)));
    pool += filler(4, i);
  }
  const std::string bank = bnkFile(slots, kManyPool, pool);
  writeText(dir.path() / "many.bnk", bank);

  ASSERT_EQ(trakker(dir, {"bnk", "extract", "many.bnk", "-o", "many"}).status, 0);
  const std::vector<std::string> files = filesIn(dir.path() / "many");
  // The last slot is the one a lost final batch would drop, so its file is checked by name and by
  // content.
  EXPECT_NE(std::find(files.begin(), files.end(), "sample_069.wav"), files.end());
  EXPECT_EQ(readText(dir.path() / "many/sample_069.wav"), wavFile(1, 16, 22050, filler(4, 69)));
  EXPECT_TRUE(std::none_of(files.begin(), files.end(), [](const std::string& name) {
    return name.find(".tmp-") != std::string::npos;
  }));

  const RunResult packed = trakker(dir, {"bnk", "pack", "many", "-o", "again.bnk"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_TRUE(readText(dir.path() / "again.bnk") == bank);
}

TEST(SoundCommands, CommunityBanksHaveTheShapeOfTheRealOnes) {
  const CommunityBank real = realCommunityBank();
  EXPECT_EQ(real.bytes.size(), 977398u);
  // Bytes 8 to 15 hold the pool's start and length. The last PT header starts at 0x56C, so four of
  // its bytes lie in front of the pool and the other 52, up to the 0xFF at 0x5A3, inside it. The
  // pool ends at 0x570 + 975950 = 977342, 56 bytes before the end of the file.
  EXPECT_EQ(real.bytes.substr(8, 8), le32(0x570) + le32(975950));
  for (const std::uint32_t at : {0x164u, 0x18Cu, 0x1C4u, 0x56Cu}) {
    EXPECT_EQ(real.bytes.substr(at, 4), std::string("PT\0\0", 4)) << at;
  }
  EXPECT_EQ(real.bytes[0x5A3], '\xFF');
  EXPECT_EQ(real.samples.size(), 18u);
  // At two bytes a sample the last stream ends at 0xEE9BE = 977342, exactly where the stated pool
  // ends.
  EXPECT_EQ(real.samples.back().offset + 2 * real.samples.back().count, 0xEE9BEu);
  const CommunityBank small = smallCommunityBank();
  EXPECT_EQ(small.bytes.size(), 118426u);
  EXPECT_EQ(small.bytes.substr(0x5C, 4), std::string("PT\0\0", 4));
  EXPECT_EQ(small.bytes[0x93], '\xFF');
}

// Every sample comes out with the bytes the game reads, and the unchanged
// project packs back byte for byte.
TEST(SoundCommands, CommunityBanksExtractAndPackBack) {
  for (const CommunityBank& bank : {smallCommunityBank(), realCommunityBank()}) {
    SCOPED_TRACE(bank.bytes.size());
    TempDir dir;
    writeText(dir.path() / "careng.bnk", bank.bytes);
    RunResult result = trakker(dir, {"bnk", "extract", "careng.bnk", "-o", "sounds"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const StatedSample& sample : bank.samples) {
      EXPECT_TRUE(readText(dir.path() / "sounds" / (sample.name + ".wav")) ==
                  wavFile(1, 16, 22050, bank.stated(sample)))
          << sample.name;
    }
    result = trakker(dir, {"bnk", "pack", "sounds", "-o", "again.bnk"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readText(dir.path() / "again.bnk") == bank.bytes);
  }
}

TEST(SoundCommands, VivSubKeepsTheCommunityBanksOfACar) {
  TempDir dir;
  const CommunityBank engine = realCommunityBank();
  const CommunityBank other = smallCommunityBank();
  writeCarArchive(dir.path() / "car00",
                  {{"careng.bnk", engine.bytes}, {"ocareng.bnk", other.bytes}});
  const std::string archive = readText(dir.path() / "car00/car.viv");
  RunResult result = trakker(dir, {"viv", "extract", "car00/car.viv", "-o", "car", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The last of the 18 streams is sample_083, as file names follow the slots and not the order of
  // the streams.
  EXPECT_TRUE(readText(dir.path() / "car/careng.bnk/sample_083.wav") ==
              wavFile(1, 16, 22050, engine.stated(engine.samples.back())));
  result = trakker(dir, {"viv", "pack", "car", "-o", "same.viv", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "same.viv") == archive);
}

// A sample of another length makes a clean bank: the pool starts behind the
// last PT header and every offset names its sample, which extracts again.
TEST(SoundCommands, CommunityBankWithASampleOfAnotherLengthPacksClean) {
  // The index replaced counts within bank.samples, not in slot numbers. newPool is the offset
  // right behind the last PT header: 0x93 + 1 or 0x5A3 + 1.
  struct Case {
    CommunityBank bank;
    std::size_t replaced;
    std::uint32_t newPool;
  };
  const std::vector<Case> cases = {
      {smallCommunityBank(), 0, 0x94},  {smallCommunityBank(), 1, 0x94},
      {realCommunityBank(), 0, 0x5A4},  {realCommunityBank(), 9, 0x5A4},
      {realCommunityBank(), 17, 0x5A4},
  };
  for (const Case& c : cases) {
    const CommunityBank& bank = c.bank;
    SCOPED_TRACE(bank.bytes.size() + c.replaced);
    TempDir dir;
    writeText(dir.path() / "careng.bnk", bank.bytes);
    ASSERT_EQ(trakker(dir, {"bnk", "extract", "careng.bnk", "-o", "sounds"}).status, 0);
    // Ten bytes more make the recording five samples longer than the one it replaces.
    const std::string recording = filler(2 * bank.samples[c.replaced].count + 10, 5);
    writeText(dir.path() / "sounds" / (bank.samples[c.replaced].name + ".wav"),
              wavFile(1, 16, 22050, recording));
    RunResult result = trakker(dir, {"bnk", "pack", "sounds", "-o", "edited.bnk"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string packed = readText(dir.path() / "edited.bnk");
    // The stated length now reaches the end of the file, so nothing trails behind the pool as it
    // does in the real bank.
    EXPECT_EQ(packed.substr(8, 8),
              le32(c.newPool) + le32(static_cast<std::uint32_t>(packed.size() - c.newPool)));
    // The last PT header whole in front of the pool.
    EXPECT_EQ(packed.substr(bank.lastHeader, 4), std::string("PT\0\0", 4));
    // The 0xFF that ends the header sits directly in front of the pool, with neither overlap nor
    // gap.
    EXPECT_EQ(packed[c.newPool - 1], '\xFF');

    result = trakker(dir, {"bnk", "extract", "edited.bnk", "-o", "again"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readText(dir.path() / "again/.zelkresource.json").find("\"header\""),
              std::string::npos);
    // Samples that were not replaced must keep their stated bytes although the pool has moved.
    for (std::size_t i = 0; i < bank.samples.size(); ++i) {
      const std::string samples = i == c.replaced ? recording : bank.stated(bank.samples[i]);
      EXPECT_TRUE(readText(dir.path() / "again" / (bank.samples[i].name + ".wav")) ==
                  wavFile(1, 16, 22050, samples))
          << bank.samples[i].name;
    }
  }
}

// An edit of the same length keeps the layout, unless it would overwrite the
// bytes of the last PT header that the first sample holds.
TEST(SoundCommands, CommunityBankWithSameLengthEdits) {
  const CommunityBank bank = smallCommunityBank();
  TempDir dir;
  writeText(dir.path() / "ocareng.bnk", bank.bytes);
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "ocareng.bnk", "-o", "sounds"}).status, 0);

  // This sample lies clear of the header, so the bank can be patched in place: the expected file
  // is the old one with these bytes written at the same offset.
  const StatedSample& last = bank.samples[1];
  const std::string edited = filler(2 * last.count, 6);
  writeText(dir.path() / "sounds/sample_003.wav", wavFile(1, 16, 22050, edited));
  RunResult result = trakker(dir, {"bnk", "pack", "sounds", "-o", "same.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string expected = bank.bytes;
  expected.replace(last.offset, edited.size(), edited);
  EXPECT_TRUE(readText(dir.path() / "same.bnk") == expected);

  // This edit cannot be written in place. The pool moves to 0x94 and the file grows by 0x34 = 52
  // bytes, the part of the header that lay inside the pool.
  const std::string first = filler(2 * bank.samples[0].count, 7);
  writeText(dir.path() / "sounds/sample_000.wav", wavFile(1, 16, 22050, first));
  result = trakker(dir, {"bnk", "pack", "sounds", "-o", "first.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string packed = readText(dir.path() / "first.bnk");
  EXPECT_EQ(packed.substr(8, 4), le32(0x94));
  EXPECT_EQ(packed.size(), bank.bytes.size() + 0x34);
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "first.bnk", "-o", "again"}).status, 0);
  EXPECT_TRUE(readText(dir.path() / "again/sample_000.wav") == wavFile(1, 16, 22050, first));
  // The project still holds the earlier edit of sample_003, so the bank has to carry both.
  EXPECT_TRUE(readText(dir.path() / "again/sample_003.wav") == wavFile(1, 16, 22050, edited));
}

TEST(SoundCommands, RefuseBrokenBanksAndRecordings) {
  TempDir dir;
  std::string badCodec = originalBank();
  // The ADPCM stream's codec property becomes 3.
  badCodec[badCodec.find(std::string("\x83\x01\x07", 3)) + 2] = 3;
  writeText(dir.path() / "codec.bnk", badCodec);
  writeText(dir.path() / "short.bnk", originalBank().substr(0, kPool + 100));
  writeText(dir.path() / "engine.bnk", originalBank());
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "resampled"}).status, 0);
  // Each broken recording gets a project of its own, so that one refusal cannot hide another. The
  // rate is what is wrong here, as a different length would be accepted.
  writeText(dir.path() / "resampled/sample_000.wav", wavFile(1, 16, 44100, filler(8)));
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "float"}).status, 0);
  // Format tag 3 means IEEE float in WAVE. Channels and rate match the stereo sample, so they give
  // no other reason to refuse it.
  writeText(
      dir.path() / "float/sample_002.wav",
      riffWave(riffChunk("fmt ", pcmFormat(2, 32, 44100, 3)) + riffChunk("data", "abcdefgh")));
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "cut"}).status, 0);
  // Header and data make 44 + 8 = 52 bytes, so the cut at 50 leaves the data chunk two bytes
  // short.
  writeText(dir.path() / "cut/sample_000.wav", wavFile(1, 16, 22050, filler(8)).substr(0, 50));
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"bnk", "extract", "codec.bnk"},
       "codec.bnk: sample_002_alt1: unsupported BNK audio codec 0x3"},
      {{"bnk", "extract", "short.bnk"}, "short.bnk: BNK directory or data pool outside file"},
      {{"bnk", "pack", "resampled"},
       "sample_000.wav: WAV format must remain 22050 Hz, 1 channel(s), 16-bit PCM"},
      {{"bnk", "pack", "float"}, "sample_002.wav: WAV must use integer PCM"},
      {{"bnk", "pack", "cut"}, "sample_000.wav: truncated RIFF/WAVE"},
  };
  // The whole of stderr is compared, so the error has to be a single line that names the bank on
  // extract and the recording on pack.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[2]);
    const RunResult result = trakker(dir, c.words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
  }
  // A refused command must leave neither a project directory nor a bank behind.
  EXPECT_FALSE(fs::exists(dir.path() / "codec.bnk.d"));
  EXPECT_FALSE(fs::exists(dir.path() / "resampled.bnk"));
}

}  // namespace
