// The compressions of texture containers beside RefPack's plain header:
// Huffman with runs and running sums, the byte-pair tree, and RefPack's
// header variants. Streams are laid out bit by bit here from the format's
// rules, so that the decoders are checked apart from the encoders; then every
// kind round-trips through its own encoder, and hostile streams are refused
// with their message.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/huffman.hpp"
#include "resources/project/pair_tree.hpp"
#include "resources/project/project.hpp"
#include "resources/project/refpack.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace std::literals;

std::string text(const common::Result<common::ByteVector>& bytes) {
  return bytes ? std::string(common::asText(*bytes)) : "error: " + bytes.error().message;
}

std::string errorOf(const common::Result<common::ByteVector>& bytes) {
  return bytes ? "no error" : bytes.error().message;
}

common::ByteSpan span(std::string_view bytes) {
  return common::asBytes(bytes);
}

// Bytes from a text of '0' and '1' (blanks ignored), most significant bit
// first, the last byte filled with zero bits.
std::string bits(std::string_view digits) {
  std::string bytes;
  unsigned held = 0;
  unsigned value = 0;
  for (const char digit : digits) {
    if (digit == ' ') continue;
    value = value * 2 + (digit == '1' ? 1 : 0);
    if (++held == 8) {
      bytes += static_cast<char>(value);
      held = value = 0;
    }
  }
  if (held > 0) bytes += static_cast<char>(value << (8 - held));
  return bytes;
}

// A Huffman stream of three codes: 'A' is 0, 'B' is 10 and the escape 'C' is
// 11. The data: A, A, B, a run of three more B, an escaped literal C, A, end.
constexpr std::string_view kHuffmanBits =
    // one code of length 1 (num 1 = 1 01), two of length 2 (num 2 = 1 10)
    "101 110 "
    // symbols: 'A' is the 66th byte from the start (num 65 = 0000 1 000101),
    // 'B' and 'C' each the next free byte (num 0 = 1 00)
    "00001000101 100 100 "
    // A A B, escape + num 3 (run), escape + num 0 + 0 + 01000011 (literal C)
    "0 0 10 11 111 11 100 0 01000011 "
    // A, escape + num 0 + 1 (end)
    "0 11 100 1";
constexpr std::string_view kHuffmanData = "AABBBBCA";

std::string huffmanStream(std::string header) {
  return header + "C" + bits(kHuffmanBits);
}

// Each output byte the sum of all bytes up to it, passes times over.
std::string runningSums(std::string bytes, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    char sum = 0;
    for (char& c : bytes) c = sum = static_cast<char>(sum + c);
  }
  return bytes;
}

// A pair tree of two nodes: 0x80 stands for "ab", 0x81 for 0x80 twice. The
// body: 0x81, 'x', an escaped 0x80, 0x80, the end.
constexpr std::string_view kPairTreeBody =
    "\xFF\x02\x80"
    "ab\x81\x80\x80\x81x\xFF\x80\x80\xFF\x00"sv;
constexpr std::string_view kPairTreeData =
    "ababx\x80"
    "ab";

TEST(CompressionDecode, DecodesStreamsLaidOutByTheirRules) {
  const struct {
    std::string name;
    std::string stream;
    std::string data;
  } cases[] = {
      {"Huffman 30 FB", huffmanStream("\x30\xFB\x00\x00\x08"s), std::string(kHuffmanData)},
      {"Huffman 31 FB, compressed size first", huffmanStream("\x31\xFB\x00\x00\x20\x00\x00\x08"s),
       std::string(kHuffmanData)},
      {"Huffman B0 FB, 4-byte sizes", huffmanStream("\xB0\xFB\x00\x00\x00\x08"s),
       std::string(kHuffmanData)},
      {"Huffman 32 FB, one running sum", huffmanStream("\x32\xFB\x00\x00\x08"s),
       runningSums(std::string(kHuffmanData), 1)},
      {"Huffman 33 FB", huffmanStream("\x33\xFB\x00\x00\x20\x00\x00\x08"s),
       runningSums(std::string(kHuffmanData), 1)},
      {"Huffman 34 FB, two running sums", huffmanStream("\x34\xFB\x00\x00\x08"s),
       runningSums(std::string(kHuffmanData), 2)},
      {"Huffman 35 FB", huffmanStream("\x35\xFB\x00\x00\x20\x00\x00\x08"s),
       runningSums(std::string(kHuffmanData), 2)},
      {"pair tree 46 FB", "\x46\xFB\x00\x00\x08"s + std::string(kPairTreeBody),
       std::string(kPairTreeData)},
      {"pair tree 47 FB, compressed size first",
       "\x47\xFB\x00\x00\x1A\x00\x00\x08"s + std::string(kPairTreeBody),
       std::string(kPairTreeData)},
      {"RefPack 11 FB",
       "\x11\xFB\x00\x00\x0E\x00\x00\x04\xE0"
       "abcd\xFC"s,
       "abcd"},
      {"RefPack 90 FB",
       "\x90\xFB\x00\x00\x00\x04\xE0"
       "abcd\xFC"s,
       "abcd"},
      {"RefPack 91 FB",
       "\x91\xFB\x00\x00\x00\x10\x00\x00\x00\x04\xE0"
       "abcd\xFC"s,
       "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = resources::decompress(span(c.stream));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(common::asText(decoded->bytes), c.data);
    ASSERT_NE(decoded->kind, nullptr);
    EXPECT_EQ(decoded->kind, resources::compressionOf(span(c.stream)));
  }
}

TEST(CompressionDecode, EachTypeBelongsToItsRow) {
  const struct {
    std::uint16_t type;
    std::string_view kind;
  } cases[] = {
      {0x10FB, "refpack"},   {0x11FB, "refpack"},   {0x90FB, "refpack"}, {0x91FB, "refpack"},
      {0x30FB, "huffman"},   {0x31FB, "huffman"},   {0x32FB, "huffman"}, {0x33FB, "huffman"},
      {0x34FB, "huffman"},   {0x35FB, "huffman"},   {0xB0FB, "huffman"}, {0x46FB, "pair-tree"},
      {0x47FB, "pair-tree"}, {0xC6FB, "pair-tree"}, {0x36FB, ""},        {0x12FB, ""},
      {0x30FA, ""},          {0x5348, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string stream = {static_cast<char>(c.type >> 8), static_cast<char>(c.type)};
    const resources::compressionKind* kind = resources::compressionOf(span(stream));
    EXPECT_EQ(kind == nullptr ? "" : kind->Name, c.kind);
  }
  EXPECT_EQ(resources::compressionNamed("")->Name, "refpack");
  EXPECT_EQ(resources::compressionNamed("huffman")->StoredName, "original.huffman");
  EXPECT_EQ(resources::compressionNamed("refpack")->StoredName, "original.refpack");
  EXPECT_EQ(resources::compressionNamed("zip"), nullptr);
}

TEST(CompressionDecode, RefusesHostileStreams) {
  // Seventeen lengths without a code (num 0 = 1 00 each).
  std::string neverEnds;
  for (int i = 0; i < 17; ++i) neverEnds += "100 ";
  // num 257: k = 6 (252 <= 257 < 508): 000000 1 then 8 bits of 5.
  const std::string tooManyCodes = "000000 1 00000101";
  const std::string huffman = "\x30\xFB\x00\x00\x08"s;
  const struct {
    std::string name;
    std::string stream;
    std::string message;
  } cases[] = {
      {"no compression", "SHPX\x00\x00\x00\x00"s, "expected SHPI or EA RefPack stream"},
      {"Huffman header cut", "\x30\xFB\x00\x00"s, "truncated Huffman header"},
      {"Huffman without escape", huffman, "truncated Huffman header"},
      {"Huffman code table that never ends", huffman + "C" + bits(neverEnds),
       "Huffman code table never ends"},
      {"Huffman count past 256", huffman + "C" + bits(tooManyCodes),
       "Huffman code table has more than 256 codes"},
      {"Huffman lengths past the code space", huffman + "C" + bits("111"),
       "Huffman code lengths overfill the code space"},
      {"Huffman endless number", huffman + "C" + std::string(8, '\0'),
       "Huffman number is too long"},
      {"Huffman stream cut in its table", huffman + "C" + bits("101 110 0000100"),
       "truncated Huffman stream"},
      {"Huffman stream cut in its data",
       "\x30\xFB\x00\x01\x00"s + "C" + bits("101 110 00001000101 100 100 0 0"),
       "truncated Huffman stream"},
      {"Huffman run before any byte", huffman + "C" + bits("101 110 00001000101 100 100 11 111"),
       "Huffman run before any byte"},
      {"Huffman sizes past the header", "\x30\xFB\x00\x00\x03"s + "C" + bits(kHuffmanBits),
       "Huffman output exceeds header length 3"},
      {"Huffman sizes past the input", "\x30\xFB\x00\x01\x00"s + "C" + bits(kHuffmanBits),
       "Huffman length 8 does not match header 256"},
      {"Huffman claims 4 GiB", "\xB0\xFB\xFF\xFF\xFF\xFF"s + "C" + bits(kHuffmanBits),
       "Huffman header states 4294967295 bytes, more than the 512 MiB working-buffer limit"},
      {"pair tree header cut", "\x46\xFB\x00\x00\x08\xFF"s, "truncated pair tree header"},
      {"pair tree table cut", "\x46\xFB\x00\x00\x08\xFF\x02\x80\x61\x62\x81"s,
       "truncated pair tree table"},
      {"pair tree node that refers to itself", "\x46\xFB\x00\x00\x08\xFF\x01\x80\x80\x61"s,
       "pair tree node 0x80 refers to itself"},
      {"pair tree nodes that refer to each other",
       "\x46\xFB\x00\x00\x08\xFF\x02\x80\x61\x81\x81\x80\x62"s,
       "pair tree node 0x80 refers to itself"},
      {"pair tree without end", "\x46\xFB\x00\x00\x02\xFF\x00\x61\x62"s,
       "missing pair tree terminator"},
      {"pair tree cut after the escape", "\x46\xFB\x00\x00\x02\xFF\x00\x61\xFF"s,
       "missing pair tree terminator"},
      {"pair tree sizes past the header", "\x46\xFB\x00\x00\x03"s + std::string(kPairTreeBody),
       "pair tree output exceeds header length 3"},
      {"pair tree sizes past the input", "\x46\xFB\x00\x00\x09"s + std::string(kPairTreeBody),
       "pair tree length 8 does not match header 9"},
      {"RefPack 11 FB cut in its sizes", "\x11\xFB\x00\x00\x0E\x00"s, "truncated RefPack header"},
      {"RefPack 90 FB cut in its size", "\x90\xFB\x00\x00\x00"s, "truncated RefPack header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = resources::decompress(span(c.stream));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, c.message);
  }
}

std::string randomBytes(std::size_t size, std::uint32_t seed, int spread) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, spread);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

// Data of the shapes that textures have: gradients (which running sums turn
// into runs), flat areas, noise, every byte value, and the short edges.
std::vector<std::string> shapes() {
  std::string gradient;
  for (int i = 0; i < 5000; ++i) gradient += static_cast<char>(i / 7);
  std::string everyValue;
  for (int i = 0; i < 1024; ++i) everyValue += static_cast<char>(i * 37);
  std::string longRun(300000, 'z');
  std::string mixed = gradient + std::string(2000, '\x05') + randomBytes(3000, 3, 15) + "end";
  // Every other byte 255, whose code then comes first, where the table's
  // count of symbols starts.
  std::string mostly255;
  for (int i = 0; i < 3000; ++i)
    mostly255 += i % 2 == 0 ? '\xFF' : static_cast<char>('a' + i / 2 % 20);
  return {"",
          mostly255,
          "a",
          "aa",
          std::string(9, '\0'),
          "abababababababababab",
          gradient,
          everyValue,
          longRun,
          randomBytes(4096, 1, 255),
          randomBytes(4096, 2, 3),
          mixed};
}

TEST(CompressionEncode, EveryTypeRoundTripsThroughItsOwnDecoder) {
  const std::uint16_t types[] = {0x10FB, 0x11FB, 0x90FB, 0x30FB, 0x31FB, 0x32FB,
                                 0x33FB, 0x34FB, 0x35FB, 0xB0FB, 0x46FB, 0x47FB};
  for (const std::uint16_t type : types) {
    const std::string header = {static_cast<char>(type >> 8), static_cast<char>(type)};
    const resources::compressionKind* kind = resources::compressionOf(span(header));
    ASSERT_NE(kind, nullptr);
    for (const std::string& data : shapes()) {
      SCOPED_TRACE(fmt::format("type {:04X}, {} bytes", type, data.size()));
      const auto encoded = kind->encode(span(data), type);
      ASSERT_TRUE(encoded) << encoded.error().message;
      EXPECT_EQ(resources::compressionOf(*encoded), kind);
      EXPECT_EQ(std::string(common::asText(common::ByteSpan(*encoded).first(2))), header);
      EXPECT_EQ(text(kind->decode(*encoded)), data);
    }
  }
}

TEST(CompressionEncode, StreamsStayWithinTheirBounds) {
  for (const std::string& data : shapes()) {
    SCOPED_TRACE(data.size());
    const auto huffman = resources::encodeHuffman(span(data), 0x30FB);
    const auto pairs = resources::encodePairTree(span(data), 0x46FB);
    ASSERT_TRUE(huffman && pairs);
    EXPECT_LE(huffman->size(), resources::huffmanBound(data.size()));
    EXPECT_LE(pairs->size(), resources::pairTreeBound(data.size()));
  }
  // Bytes of four values take two bits each, one of them three beside the
  // escape's code; pairs of them a byte.
  const std::string fewValues = randomBytes(100000, 4, 3);
  EXPECT_LT(resources::encodeHuffman(span(fewValues), 0x30FB)->size(), 28500u);
  EXPECT_LT(resources::encodePairTree(span(fewValues), 0x46FB)->size(), 60000u);
  // A gradient is runs after the running-sum pass is undone.
  std::string gradient;
  for (int i = 0; i < 100000; ++i) gradient += static_cast<char>(i / 400);
  EXPECT_LT(resources::encodeHuffman(span(gradient), 0x32FB)->size(),
            resources::encodeHuffman(span(gradient), 0x30FB)->size());
}

TEST(CompressionEncode, RefusesTypesOfOtherRowsAndSizesPastTheHeader) {
  EXPECT_EQ(errorOf(resources::encodeHuffman(span("abc"), 0x46FB)),
            "expected a Huffman stream type");
  EXPECT_EQ(errorOf(resources::encodePairTree(span("abc"), 0x30FB)),
            "expected a pair tree stream type");
  EXPECT_EQ(errorOf(resources::encodeRefPackAs(span("abc"), 0x30FB)),
            "expected a RefPack stream type");
  const std::string large(std::size_t{1} << 24, 'x');
  EXPECT_EQ(errorOf(resources::encodePairTree(span(large), 0x46FB)),
            "pair tree output exceeds its 24-bit length capacity");
  EXPECT_TRUE(resources::encodePairTree(span(large), 0xC6FB));
}

// A project records its compression, keeps the stream under that
// compression's name, and refuses a compression that no row knows.
TEST(CompressionProjects, RecordTheirCompressionAndRefuseAnUnknownOne) {
  const std::string container = testing_support::shpi(
      {{"body", 0}}, {testing_support::fshBlock(0x7D, 0, 2, 1, std::string(8, '\x40'))});
  const auto stream = resources::encodePairTree(span(container), 0x47FB);
  ASSERT_TRUE(stream);
  auto files = resources::Extract("fsh", *stream);
  ASSERT_TRUE(files) << files.error().message;
  EXPECT_EQ(files->at("original.pairtree"), *stream);
  EXPECT_FALSE(files->contains("original.refpack"));
  const auto manifest = resources::readManifest(files->at(".zelkresource.json"));
  ASSERT_TRUE(manifest);
  EXPECT_TRUE(manifest->Compressed);
  EXPECT_EQ(manifest->Compression, "pair-tree");
  EXPECT_EQ(text(resources::Pack("fsh", *files)), text(*stream));

  resources::project unknown = *manifest;
  unknown.Compression = "zip";
  const std::string json = resources::manifestJSON(unknown);
  (*files)[".zelkresource.json"] = common::ByteVector(json.begin(), json.end());
  EXPECT_EQ(errorOf(resources::Pack("fsh", *files)), "unsupported resource compression \"zip\"");
}

TEST(CompressionDecode, EveryCutStreamIsRefusedCleanly) {
  std::string gradient;
  for (int i = 0; i < 3000; ++i) gradient += static_cast<char>((i / 5) ^ (i % 3));
  const std::uint16_t types[] = {0x30FB, 0x33FB, 0x46FB, 0x11FB};
  for (const std::uint16_t type : types) {
    const std::string header = {static_cast<char>(type >> 8), static_cast<char>(type)};
    const resources::compressionKind* kind = resources::compressionOf(span(header));
    const auto encoded = kind->encode(span(gradient), type);
    ASSERT_TRUE(encoded);
    for (std::size_t cut = 0; cut < encoded->size(); ++cut) {
      const auto decoded = resources::decompress(common::ByteSpan(*encoded).first(cut));
      EXPECT_FALSE(decoded) << "type " << type << " cut at " << cut;
    }
  }
}

}  // namespace
