// bnk extract and pack, and sound banks inside car archives with viv extract
// --sub and viv pack --sub, through the real binary on banks laid out by hand:
// unchanged banks, replaced samples of another length, banks of the shape
// community tools write (small and at real size), and broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/support/carp_fixtures.hpp"
#include "tests/support/model_fixtures.hpp"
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
  EXPECT_EQ(filesIn(project),
            (std::vector<std::string>{".zelkresource.json", "header.bin", "opaque_000001aa.bin",
                                      "sample_000.wav", "sample_002.wav", "sample_002_alt1.bin"}));
  // The loop over the whole sample ends at its last sample in the WAV file.
  EXPECT_EQ(readText(project / "sample_000.wav"),
            loopedWavFile(1, 16, 22050, filler(120, 1), 3, 59));
  EXPECT_EQ(readText(project / "sample_002.wav"), wavFile(2, 8, 44100, filler(50, 2)));
  EXPECT_EQ(readText(project / "sample_002_alt1.bin"), filler(20, 3) + "\x7E");

  fs::remove(dir.path() / "engine.bnk");
  result = trakker(dir, {"bnk", "pack", "engine.bnk.d"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "packed " + project.string() + " into " + (dir / "engine.bnk") + " (" +
                            std::to_string(bank.size()) + " bytes)\n");
  EXPECT_TRUE(readText(dir.path() / "engine.bnk") == bank);
}

TEST(SoundCommands, BnkPackStoresRecordingsOfAnotherLength) {
  TempDir dir;
  writeText(dir.path() / "engine.bnk", originalBank());
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "engine"}).status, 0);

  // A recording as an audio editor saves it, with a LIST chunk of odd size.
  const std::string longer = filler(130, 4);
  writeText(dir.path() / "engine/sample_000.wav",
            riffWave(riffChunk("fmt ", pcmFormat(1, 16, 22050)) + riffChunk("LIST", "INFOa") +
                     riffChunk("data", longer)));
  RunResult result = trakker(dir, {"bnk", "pack", "engine", "-o", "longer.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  // 65 samples, a loop over all of them, the next sample on a multiple of four.
  EXPECT_TRUE(readText(dir.path() / "longer.bnk") ==
              engineBank(longer, 65, kPool + 132, kPool + 184, std::string(2, '\0')));

  const std::string shorter = filler(40, 5);
  writeText(dir.path() / "engine/sample_000.wav", wavFile(1, 16, 22050, shorter));
  result = trakker(dir, {"bnk", "pack", "engine", "-o", "shorter.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "shorter.bnk") ==
              engineBank(shorter, 20, kPool + 40, kPool + 92));

  // The packed bank extracts into the recording again.
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "shorter.bnk"}).status, 0);
  EXPECT_EQ(readText(dir.path() / "shorter.bnk.d/sample_000.wav"),
            loopedWavFile(1, 16, 22050, shorter, 3, 19));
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

std::string be16(std::uint32_t value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// The figures of the real banks, each against the others: sizes, pool, the
// last PT header with its end key and pad byte, and the chain of data offsets.
TEST(SoundCommands, CommunityBanksHaveTheShapeOfTheRealOnes) {
  struct Shape {
    CommunityBank bank;
    std::uint32_t size;
    std::uint16_t slots;
    std::uint32_t pool;
    std::uint32_t poolSize;
    std::uint32_t lastHeader;
    std::size_t samples;
  };
  const std::vector<Shape> shapes = {
      {realCommunityBank(), 977398, 84, 0x570, 975950, 0x56C, 18},
      {smallCommunityBank(), 118426, 4, 0x60, 118274, 0x5C, 2},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.size);
    const std::string& bytes = shape.bank.bytes;
    EXPECT_EQ(bytes.size(), shape.size);
    EXPECT_EQ(bytes.substr(0, 16),
              "BNKl" + le16(4) + le16(shape.slots) + le32(shape.pool) + le32(shape.poolSize));
    EXPECT_EQ(shape.pool + shape.poolSize + 56, shape.size);
    // 55 header bytes, the end key last, one zero byte to the 4-byte boundary
    // 56 bytes behind the header's start.
    EXPECT_EQ(bytes.substr(shape.lastHeader, 4), std::string("PT\0\0", 4));
    EXPECT_EQ(bytes[shape.lastHeader + 54], '\xFF');
    EXPECT_EQ(bytes[shape.lastHeader + 55], '\0');
    EXPECT_EQ((shape.lastHeader + 56) % 4, 0u);
    ASSERT_EQ(shape.bank.samples.size(), shape.samples);
    EXPECT_EQ(shape.bank.samples.front().offset, shape.pool);
    std::uint32_t next = shape.pool;
    for (const StatedSample& sample : shape.bank.samples) {
      EXPECT_EQ(sample.offset, next) << sample.name;
      next += 2 * sample.count;
    }
    EXPECT_EQ(next, shape.pool + shape.poolSize);
  }
  const CommunityBank real = realCommunityBank();
  EXPECT_EQ(real.samples.front().count, 10747u);
  EXPECT_EQ(real.bytes[0x5A2], '\xFF');
  EXPECT_EQ(real.bytes[0x5A3], '\0');
  for (const std::uint32_t at : {0x164u, 0x18Cu, 0x1C4u, 0x56Cu}) {
    EXPECT_EQ(real.bytes.substr(at, 4), std::string("PT\0\0", 4)) << at;
  }
  const CommunityBank small = smallCommunityBank();
  EXPECT_EQ(small.bytes[0x92], '\xFF');
  EXPECT_EQ(small.bytes[0x93], '\0');
  // The loops in the three forms the game's banks have.
  for (const StatedSample& sample : real.samples) {
    if (!sample.loop) continue;
    EXPECT_EQ(real.bytes.substr(sample.loopEndAt, 2), be16(sample.loop->end)) << sample.name;
  }
}

std::vector<std::string> wavFilesIn(const fs::path& folder) {
  std::vector<std::string> wavs;
  for (const std::string& name : filesIn(folder)) {
    if (name.ends_with(".wav")) wavs.push_back(name);
  }
  return wavs;
}

// Every sample comes out with the bytes the game reads and its loop, and the
// unchanged project packs back byte for byte.
TEST(SoundCommands, CommunityBanksExtractAndPackBack) {
  for (const CommunityBank& bank : {smallCommunityBank(), realCommunityBank()}) {
    SCOPED_TRACE(bank.bytes.size());
    TempDir dir;
    writeText(dir.path() / "careng.bnk", bank.bytes);
    RunResult result = trakker(dir, {"bnk", "extract", "careng.bnk", "-o", "sounds"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(wavFilesIn(dir.path() / "sounds").size(), bank.samples.size());
    for (const StatedSample& sample : bank.samples) {
      EXPECT_TRUE(readText(dir.path() / "sounds" / (sample.name + ".wav")) == bank.wav(sample))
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
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\040\050", 18) + "BGRA";
  writeCarArchive(dir.path() / "car00", {{"car.fce", fceModel(carModel())},
                                         {"car00.tga", tga},
                                         {"carp.txt", zelkCarp()},
                                         {"careng.bnk", engine.bytes},
                                         {"scareng.bnk", engine.bytes},
                                         {"ocareng.bnk", other.bytes}});
  const std::string archive = readText(dir.path() / "car00/car.viv");
  RunResult result = trakker(dir, {"viv", "extract", "car00/car.viv", "-o", "car", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  for (const std::string name : {"careng.bnk", "scareng.bnk"}) {
    EXPECT_EQ(wavFilesIn(dir.path() / "car" / name).size(), 18u);
  }
  EXPECT_EQ(wavFilesIn(dir.path() / "car/ocareng.bnk").size(), 2u);
  EXPECT_TRUE(readText(dir.path() / "car/careng.bnk/sample_083.wav") ==
              engine.wav(engine.samples.back()));
  result = trakker(dir, {"viv", "pack", "car", "-o", "same.viv", "--sub"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readText(dir.path() / "same.viv") == archive);

  // The car check takes the banks, and so do the commands that run it.
  result = trakker(dir, {"viv", "validate", "car00/car.viv"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "car: 6 resources checked, valid=true\n");
  result = trakker(dir, {"viv", "ls", "car00/car.viv", "--validate", "car"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// A sample of another length makes a clean bank: the pool starts behind the
// last PT header and every offset names its sample, which extracts again. A
// loop that ran to the old sample's end runs to the new one, in the same form.
TEST(SoundCommands, CommunityBankWithASampleOfAnotherLengthPacksClean) {
  struct Case {
    CommunityBank bank;
    std::size_t replaced;
    std::int32_t frames;
    std::uint32_t newPool;
  };
  const std::vector<Case> cases = {
      {smallCommunityBank(), 0, 5, 0x94},  {smallCommunityBank(), 1, 5, 0x94},
      {smallCommunityBank(), 0, -5, 0x94}, {smallCommunityBank(), 1, -700, 0x94},
      {realCommunityBank(), 0, 5, 0x5A4},  {realCommunityBank(), 9, 5, 0x5A4},
      {realCommunityBank(), 9, -5, 0x5A4}, {realCommunityBank(), 4, -3, 0x5A4},
      {realCommunityBank(), 4, 30, 0x5A4}, {realCommunityBank(), 6, -1000, 0x5A4},
      {realCommunityBank(), 17, 5, 0x5A4}, {realCommunityBank(), 17, -5, 0x5A4},
  };
  for (const Case& c : cases) {
    const CommunityBank& bank = c.bank;
    const StatedSample& replaced = bank.samples[c.replaced];
    SCOPED_TRACE(replaced.name + " " + std::to_string(c.frames));
    TempDir dir;
    writeText(dir.path() / "careng.bnk", bank.bytes);
    ASSERT_EQ(trakker(dir, {"bnk", "extract", "careng.bnk", "-o", "sounds"}).status, 0);
    const auto frames =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(replaced.count) + c.frames);
    const std::string recording = filler(2 * std::size_t{frames}, 5);
    writeText(dir.path() / "sounds" / (replaced.name + ".wav"), wavFile(1, 16, 22050, recording));
    RunResult result = trakker(dir, {"bnk", "pack", "sounds", "-o", "edited.bnk"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string packed = readText(dir.path() / "edited.bnk");
    EXPECT_EQ(packed.substr(8, 8),
              le32(c.newPool) + le32(static_cast<std::uint32_t>(packed.size() - c.newPool)));
    // The last PT header whole in front of the pool, with its pad byte.
    EXPECT_EQ(packed.substr(bank.lastHeader, 4), std::string("PT\0\0", 4));
    EXPECT_EQ(packed.substr(c.newPool - 2, 2), std::string("\xFF\0", 2));
    std::optional<StatedLoop> loop = replaced.loop;
    if (loop) {
      if (loop->end == replaced.count) loop->end = frames;
      if (loop->end == replaced.count - 1) loop->end = frames - 1;
      EXPECT_EQ(packed.substr(replaced.loopEndAt - 4, 6),
                be16(loop->start) + "\x87\x02" + be16(loop->end));
    }

    result = trakker(dir, {"bnk", "extract", "edited.bnk", "-o", "again"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readText(dir.path() / "again/.zelkresource.json").find("\"header\""),
              std::string::npos);
    for (const StatedSample& sample : bank.samples) {
      const bool edited = sample.name == replaced.name;
      StatedSample now = sample;
      if (edited) now = {sample.name, 0, frames, loop, 0};
      EXPECT_TRUE(readText(dir.path() / "again" / (sample.name + ".wav")) ==
                  bank.wav(now, edited ? recording : bank.stated(sample)))
          << sample.name;
    }
  }
}

// A loop that neither ran to the old end nor fits the new length is refused,
// naming the sample, its loop and its new length.
TEST(SoundCommands, CommunityBankRefusesASampleTooShortForItsLoop) {
  const CommunityBank bank = realCommunityBank();
  TempDir dir;
  writeText(dir.path() / "careng.bnk", bank.bytes);
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "careng.bnk", "-o", "sounds"}).status, 0);
  writeText(dir.path() / "sounds/sample_026.wav", wavFile(1, 16, 22050, filler(2 * 25999, 5)));
  const RunResult result = trakker(dir, {"bnk", "pack", "sounds", "-o", "edited.bnk"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err,
      "error: sample_026.wav: loop 20000 to 26000 does not fit its length of 25999 samples\n");
  EXPECT_FALSE(fs::exists(dir.path() / "edited.bnk"));
}

// A loop moved in a sample editor goes back into the PT header, in the width
// each property had; an end the editor left keeps the bank's value, even one
// past the last sample. Nothing else changes.
TEST(SoundCommands, CommunityBankTakesLoopsFromTheWavFiles) {
  struct Case {
    CommunityBank bank;
    std::size_t sample;
    StatedLoop smpl;
    StatedLoop written;
  };
  const CommunityBank small = smallCommunityBank();
  const CommunityBank real = realCommunityBank();
  const std::vector<Case> cases = {
      // The end stays one past the last sample.
      {small, 0, {1500, 29567}, {1500, 29568}},
      {small, 0, {1500, 20000}, {1500, 20000}},
      // The header that runs into the pool, holding the first sample's bytes.
      {small, 1, {50, 20000}, {50, 20000}},
      {real, 17, {0, 41156}, {0, 41156}},
      {real, 5, {5000, 5001}, {5000, 5001}},
  };
  for (const Case& c : cases) {
    const StatedSample& sample = c.bank.samples[c.sample];
    SCOPED_TRACE(sample.name + " " + std::to_string(c.smpl.start));
    TempDir dir;
    writeText(dir.path() / "careng.bnk", c.bank.bytes);
    ASSERT_EQ(trakker(dir, {"bnk", "extract", "careng.bnk", "-o", "sounds"}).status, 0);
    const fs::path wav = dir.path() / "sounds" / (sample.name + ".wav");
    writeText(wav,
              riffWave(riffChunk("fmt ", pcmFormat(1, 16, 22050)) + riffChunk("LIST", "INFOa") +
                       smplChunk(22050, c.smpl.start, c.smpl.end) +
                       riffChunk("data", c.bank.stated(sample))));
    RunResult result = trakker(dir, {"bnk", "pack", "sounds", "-o", "edited.bnk"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string expected = c.bank.bytes;
    expected.replace(sample.loopEndAt - 4, 6,
                     be16(c.written.start) + "\x87\x02" + be16(c.written.end));
    EXPECT_TRUE(readText(dir.path() / "edited.bnk") == expected);
  }

  // A loop outside the samples, or ending before it starts, is refused.
  const std::vector<std::pair<StatedLoop, std::string>> refused = {
      {{50, 29569}, "loop 50 to 29569 does not fit its length of 29569 samples"},
      {{300, 200}, "loop 300 to 200 does not fit its length of 29569 samples"},
  };
  for (const auto& [smpl, message] : refused) {
    TempDir dir;
    writeText(dir.path() / "careng.bnk", small.bytes);
    ASSERT_EQ(trakker(dir, {"bnk", "extract", "careng.bnk", "-o", "sounds"}).status, 0);
    writeText(dir.path() / "sounds/sample_003.wav",
              riffWave(riffChunk("fmt ", pcmFormat(1, 16, 22050)) +
                       riffChunk("data", small.stated(small.samples[1])) +
                       smplChunk(22050, smpl.start, smpl.end)));
    const RunResult result = trakker(dir, {"bnk", "pack", "sounds", "-o", "edited.bnk"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: sample_003.wav: " + message + "\n");
  }
}

// An edit of the same length keeps the layout, unless it would overwrite the
// bytes of the last PT header that the first sample holds.
TEST(SoundCommands, CommunityBankWithSameLengthEdits) {
  const CommunityBank bank = smallCommunityBank();
  TempDir dir;
  writeText(dir.path() / "ocareng.bnk", bank.bytes);
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "ocareng.bnk", "-o", "sounds"}).status, 0);

  const StatedSample& last = bank.samples[1];
  const std::string edited = filler(2 * last.count, 6);
  writeText(dir.path() / "sounds/sample_003.wav", wavFile(1, 16, 22050, edited));
  RunResult result = trakker(dir, {"bnk", "pack", "sounds", "-o", "same.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string expected = bank.bytes;
  expected.replace(last.offset, edited.size(), edited);
  EXPECT_TRUE(readText(dir.path() / "same.bnk") == expected);

  const std::string first = filler(2 * bank.samples[0].count, 7);
  writeText(dir.path() / "sounds/sample_000.wav", wavFile(1, 16, 22050, first));
  result = trakker(dir, {"bnk", "pack", "sounds", "-o", "first.bnk"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string packed = readText(dir.path() / "first.bnk");
  EXPECT_EQ(packed.substr(8, 4), le32(0x94));
  EXPECT_EQ(packed.size(), bank.bytes.size() + 0x34);
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "first.bnk", "-o", "again"}).status, 0);
  EXPECT_TRUE(readText(dir.path() / "again/sample_000.wav") == bank.wav(bank.samples[0], first));
  EXPECT_TRUE(readText(dir.path() / "again/sample_003.wav") == bank.wav(last, edited));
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
  // Recordings that no conversion takes: 8 kHz, and 64-bit float.
  writeText(dir.path() / "resampled/sample_000.wav", wavFile(1, 16, 8000, filler(8)));
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "float"}).status, 0);
  writeText(dir.path() / "float/sample_002.wav",
            riffWave(riffChunk("fmt ", pcmFormat(2, 64, 44100, 3)) +
                     riffChunk("data", "abcdefghabcdefgh")));
  ASSERT_EQ(trakker(dir, {"bnk", "extract", "engine.bnk", "-o", "cut"}).status, 0);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[2]);
    const RunResult result = trakker(dir, c.words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "codec.bnk.d"));
  EXPECT_FALSE(fs::exists(dir.path() / "resampled.bnk"));
}

}  // namespace
