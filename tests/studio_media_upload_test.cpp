// New paint and new sounds through the studio's HTTP interface, the real
// binary serving a car built here: a dropped image or recording is previewed
// without a write, stored in the entry's own form by one archive write that
// changes nothing else, and a hostile upload gets its reason while the server
// keeps serving.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/path_text.hpp"
#include "resources/sound/wav.hpp"
#include "resources/textures/png.hpp"
#include "resources/textures/tga.hpp"
#include "tests/support/sound_fixtures.hpp"
#include "tests/support/studio_session.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"
#include "viv/viv.hpp"

namespace {

using namespace testing_support;
using json = nlohmann::json;

// A 32-bit 2×2 image "body", and a 5-6-5 image "mip1" whose block holds mip
// data between its pixels and its footer, so that it cannot change size.
const std::string kBodyPixels = filler(16, 3);
// The two images become the addresses the tests use: "body" is item 0 and "mip1" item 1 of the
// archive entry car.fsh. A 2×1 image in 5-6-5 takes 4 bytes, the middle term of 16 + 4 + 16, so
// the place handed to the block lies past the mip data and not right behind the pixels.
std::string carContainer() {
  return shpi({{"body", 0}, {"mip1", 1}},
              {fshBlock(0x7D, 0, 2, 2, kBodyPixels),
               fshBlock(0x78, 16 + 4 + 16, 2, 1, filler(4, 4), filler(32, 5))});
}

// One mono 16-bit 22050 Hz stream of 2000 frames whose loop ends at its last
// frame, as the engine sounds of the game's banks do.
constexpr std::uint32_t kFrames = 2000;
// Given both to the stream's header and to the bank builder; the two must agree, or the header
// would point away from the samples.
constexpr std::uint32_t kPool = 128;
// Each 16-bit mono frame takes 2 bytes, so 2000 frames need 4000 bytes of samples. The loop runs
// from frame 100 to 1999, the last one, which lets a test see its end move with a longer
// recording.
std::string carBank() {
  return bnkFile({ptHeader(ptMono(kPool, kFrames, StatedLoop{100, kFrames - 1}))}, kPool,
                 filler(2 * kFrames, 6));
}

// A 32-bit float stereo WAV at 44.1 kHz: a 441 Hz tone, one second long.
std::string floatStereoRecording() {
  std::string samples;
  for (int i = 0; i < 44100; ++i) {
    // At 44100 frames a second a 441 Hz tone repeats every 100 frames. The factor 0.5 sets the
    // peak that the 16-bit result is measured against later.
    const float value = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 441 * i / 44100));
    // Both channels carry the same value, so averaging them into one leaves the tone's height as
    // it was.
    for (int channel = 0; channel < 2; ++channel) {
      samples += le32(std::bit_cast<std::uint32_t>(value));
    }
  }
  // Format tag 3 is IEEE float. A frame is 2 channels of 4 bytes, hence the block size of 8 and
  // 44100 * 8 bytes a second.
  const std::string format = le16(3) + le16(2) + le32(44100) + le32(44100 * 8) + le16(8) + le16(32);
  return riffWave(riffChunk("fmt ", format) + riffChunk("data", samples));
}

// EXPECT is used because ASSERT cannot return from a function with a result; on a failed encode
// the test is marked failed and goes on with an empty string.
std::string pngOf(std::uint32_t width, std::uint32_t height, const std::string& rgba) {
  const auto png = resources::encodePNG(width, height, common::asBytes(rgba));
  EXPECT_TRUE(png.has_value());
  return png ? std::string(png->begin(), png->end()) : std::string();
}

std::string rgbaOfPNG(const std::string& png) {
  auto decoder = resources::pngDecoder::open(common::asBytes(png));
  EXPECT_TRUE(decoder.has_value());
  if (!decoder) return {};
  // The product starts from a size_t so that the whole of it is computed in that width. A 2×2
  // image needs 16 bytes.
  std::string rgba(std::size_t{decoder->width()} * decoder->height() * 4, '\0');
  EXPECT_TRUE(
      decoder->decodeRGBA(std::span(reinterpret_cast<std::uint8_t*>(rgba.data()), rgba.size())));
  return rgba;
}

// Swaps the first and third byte of each pixel and leaves alpha alone. Bytes after the last whole
// pixel stay as they are.
std::string bgraOf(std::string rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  return rgba;
}

class StudioUploads : public testing::Test {
 protected:
  void SetUp() override {
    const auto folder = dir.path() / "DATA" / "CARS" / "car00";
    std::filesystem::create_directories(folder);
    // The order of the entries fixes the addresses in the requests: entry 1 is car.fsh, 2 is
    // car00.tga and 3 is car.bnk, counted from 0, with the item inside the entry after the dash.
    // Inserting an entry before these would break every "1-0", "2-0" and "3-0" below.
    writeText(folder / "car.viv",
              makeArchive({{"fedata.eng", makeFedata({.carId = "VIPR", .serial = 7})},
                           {"car.fsh", carContainer()},
                           {"car00.tga", tgaFile(2, 1, filler(8, 7))},
                           {"car.bnk", carBank()}}));
    ASSERT_NO_FATAL_FAILURE(studio.start(dir.path()));
    const auto cars = get("/api/cars");
    ASSERT_TRUE(cars);
    // The key comes from the server's own list, and car() builds its paths from it, so car() is of
    // use only once this has run.
    key = json::parse(cars->body).at("cars").at(0).at("key").get<std::string>();
  }

  std::filesystem::path archive() const {
    return dir.path() / "DATA" / "CARS" / "car00" / "car.viv";
  }

  httplib::Client client() const { return studio.client(); }
  httplib::Result get(const std::string& path) const {
    return client().Get(path, studio.withToken());
  }
  httplib::Result upload(const std::string& path, const std::string& bytes) const {
    return studio.upload(path, bytes);
  }
  std::string car(const std::string& what) const { return "/api/car/" + key + "/" + what; }

  // The entry of the archive on the disk now.
  std::string entryOnDisk(const std::string& name) const {
    // Reads the file again on each call, so a test sees what the server has written and not what
    // SetUp put there.
    const std::string bytes = readText(archive());
    const auto read = viv::Read(common::asBytes(bytes));
    EXPECT_TRUE(read.has_value());
    if (!read) return {};
    const auto index = read->Find(name);
    EXPECT_TRUE(index.has_value()) << name;
    if (!index) return {};
    return std::string(common::asText(read->Entries[*index].Data.span()));
  }

  // Members are destroyed in reverse order, so the session goes before the folder it serves; keep
  // dir declared ahead of studio.
  TempDir dir;
  StudioSession studio;
  std::string key;
};

TEST_F(StudioUploads, APaintedImageIsPreviewedUnwrittenThenStoredChangingOnlyItsPixels) {
  const std::string before = readText(archive());
  const std::string dropped = filler(16, 21);
  const std::string png = pngOf(2, 2, dropped);

  const auto preview = upload(car("texture/1-0/preview"), png);
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->status, 200) << preview->body;
  EXPECT_EQ(preview->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(rgbaOfPNG(preview->body), dropped);
  EXPECT_EQ(readText(archive()), before);

  const auto saved = upload(car("texture/1-0/upload"), png);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  EXPECT_EQ(json::parse(saved->body).at("entry"), "car.fsh");

  // Every byte but the image's pixels, which are the dropped ones as B, G, R, A.
  const std::string after = readText(archive());
  // The dropped image has the entry's own 2×2 size and 32-bit depth, so nothing in the archive
  // needs to move and offsets found before the save still hold after it.
  ASSERT_EQ(after.size(), before.size());
  // The pixels are located by content, which works because the entry holds them uncompressed and
  // the other fillers use other seeds.
  const std::size_t pixels = before.find(kBodyPixels);
  ASSERT_NE(pixels, std::string::npos);
  EXPECT_EQ(after.substr(0, pixels), before.substr(0, pixels));
  EXPECT_EQ(after.substr(pixels, 16), bgraOf(dropped));
  EXPECT_EQ(after.substr(pixels + 16), before.substr(pixels + 16));

  // Asks the server again, so that a stale copy of the old image would show up here.
  const auto served = get(car("texture/1-0.png"));
  ASSERT_TRUE(served);
  EXPECT_EQ(rgbaOfPNG(served->body), dropped);
}

TEST_F(StudioUploads, ATGAEntryIsStoredAsUncompressed32BitTrueColourOpaqueOnRequest) {
  // At 4×4 this is larger than the 2×1 image it replaces: a TGA entry may change size, unlike
  // "mip1".
  const std::string dropped = filler(4 * 4 * 4, 8);
  ASSERT_EQ(upload(car("texture/2-0/upload?opaque=1"), pngOf(4, 4, dropped))->status, 200);
  const std::string stored = entryOnDisk("car00.tga");
  EXPECT_TRUE(resources::validateCarTGA(common::asBytes(stored), 0));
  const auto image = resources::decodeTGA(common::asBytes(stored));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->Width, 4);
  EXPECT_EQ(image->Height, 4);
  std::string opaque = bgraOf(dropped);
  // Alpha is the fourth byte of each pixel, so the expected image has bytes 3, 7, 11 and so on set
  // to 255.
  for (std::size_t at = 3; at < opaque.size(); at += 4) opaque[at] = '\xff';
  EXPECT_EQ(std::string(image->Pixels.begin(), image->Pixels.end()), opaque);

  // A TGA upload, alpha kept.
  const std::string tga = tgaFile(2, 1, filler(8, 9));
  // This upload already has the stored form, so the entry must equal it byte for byte.
  ASSERT_EQ(upload(car("texture/2-0/upload"), tga)->status, 200);
  EXPECT_EQ(entryOnDisk("car00.tga"), tga);
}

TEST_F(StudioUploads, AFloatStereoRecordingIsStoredAt22050HzMono16BitWithItsLoopAtTheEnd) {
  const std::string recording = floatStereoRecording();
  const auto preview = upload(car("sound/3-0/preview"), recording);
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->status, 200) << preview->body;
  const auto previewed = resources::decodeWAV(common::asBytes(preview->body));
  ASSERT_TRUE(previewed.has_value());
  EXPECT_EQ(previewed->format, (resources::pcm{.Channels = 1, .Bits = 16, .Rate = 22050}));

  const auto saved = upload(car("sound/3-0/upload"), recording);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  EXPECT_EQ(json::parse(saved->body).at("conversion"),
            "44100 Hz, 2 channel(s), 32-bit float to 22050 Hz, 1 channel(s), 16-bit PCM");

  const json sound = json::parse(get(car("sounds"))->body).at("sounds").at(0);
  EXPECT_EQ(sound.at("rate"), 22050);
  EXPECT_EQ(sound.at("channels"), 1);
  EXPECT_EQ(sound.at("bits"), 16);
  // One second of sound stays one second: 44100 frames at 44100 Hz become 22050 at 22050 Hz.
  EXPECT_EQ(sound.at("frames"), 22050);
  // The start stays at frame 100, while the end moves from 1999 to 22049, the last frame of the
  // new recording.
  EXPECT_EQ(sound.at("loop"), (json{{"start", 100}, {"end", 22049}}));

  // The stored samples: the tone at half scale, not silence or noise.
  const auto wav = get(car("sound/3-0.wav"));
  const auto stored = resources::decodeWAV(common::asBytes(wav->body));
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->samples.size(), 2u * 22050);
  int peak = 0;
  // Measures frames 1000 to 20999 and leaves out both ends of the recording. At 50 frames a cycle
  // that still covers 400 cycles of the tone.
  for (std::size_t i = 1000; i < 21000; ++i) {
    // Joins the low and the high byte, then the cast restores the sign: bytes 00 C0 give 0xC000,
    // which is -16384.
    const auto v =
        static_cast<std::int16_t>(stored->samples[2 * i] | stored->samples[2 * i + 1] << 8);
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    peak = std::max(peak, std::abs(int{v}));
  }
  // Half of 32768 is 16384; the margin of 400 leaves room for resampling and rounding, but not for
  // a lost or doubled level.
  EXPECT_NEAR(peak, 16384, 400);
}

TEST_F(StudioUploads, HostileUploadsGetTheirReasonAndTheServerKeepsServing) {
  const std::string before = readText(archive());
  const std::string png = pngOf(2, 2, filler(16, 1));
  struct Case {
    std::string path;
    std::string body;
    std::string message;
  };
  // Each message is a part of the expected error text, matched as a substring. The third case
  // sends a valid 4×4 image to the 2×1 "mip1", so only the change of size can refuse it.
  const std::vector<Case> cases = {
      {"texture/1-0/upload", png.substr(0, png.size() - 20), "PNG"},
      {"texture/1-0/upload", pngFile(100000, 100000, 8, 6, {}),
       "an image of 100000x100000 pixels is larger than the 4096x4096 an upload may be"},
      {"texture/1-1/upload", pngOf(4, 4, filler(64, 2)),
       "car.fsh: 001_mip1.tga: resizing an image with additional mip data is not supported"},
      {"texture/1-0/upload", "this is no image at all", "not a PNG image, nor a TGA image"},
      {"texture/9-0/upload", png, "texture \"9-0\" not found"},
      {"sound/3-0/upload", "RIFF", "WAV: expected PCM RIFF/WAVE"},
      {"sound/3-0/upload", wavFile(1, 16, 8000, "abcd"), "unsupported WAV recording"},
      {"sound/3-0/preview", std::string(3000, '\0'), "WAV: expected PCM RIFF/WAVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.message);
    const auto reply = upload(car(c.path), c.body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 422);
    EXPECT_THAT(json::parse(reply->body).at("error").get<std::string>(),
                testing::HasSubstr(c.message));
  }
  // An upload past 64 MiB is refused on its head; the client's write to the
  // closed connection fails rather than raising SIGPIPE.
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // One byte over the limit. The reply may be lost when the connection closes during the write, so
  // a missing reply passes as well as a 413.
  const auto large = upload(car("texture/1-0/upload"), std::string((64u << 20) + 1, 'x'));
  EXPECT_TRUE(!large || large->status == 413);
  // JSON is still what every other change must be.
  const auto plain =
      client().Post(car("fedata"), studio.withToken(), "x", "application/octet-stream");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 415);

  // One comparison covers every refused request above: none of them may have changed a byte of the
  // archive.
  EXPECT_EQ(readText(archive()), before);
  const auto still = get("/api/cars");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200);
}

}  // namespace
