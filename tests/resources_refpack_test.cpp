// RefPack streams: every command form at the limits of its fields, copies that
// overlap their own output, hostile streams (cut, lying about their length,
// reaching outside the output), the commands the encoder chooses, and
// encode-decode round trips at the limits of the copy forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "resources/project/refpack.hpp"

namespace {

using namespace std::string_literals;

// Bytes from hexadecimal pairs separated by blanks, as in "10 FB 00 00 05".
std::string hex(std::string_view text) {
  // Expects whole pairs of digits. A blank is skipped, and a pair moves the index twice, once in
  // the body and once in the loop header. Characters that are not hexadecimal make stoi throw.
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    ++i;
  }
  return bytes;
}

// The same seed gives the same bytes again within a build, which the tests use to repeat a block.
// The standard does not fix the distribution's output, so the bytes may differ between standard
// libraries and no test should spell them out.
std::string randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

common::ByteVector vectorOf(std::string_view bytes) {
  return common::ByteVector(bytes.begin(), bytes.end());
}

std::string textOf(const common::ByteVector& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Decodes from an exact-size heap copy, so that a read past its end is caught.
common::Result<std::string> decode(std::string_view stream) {
  const auto decoded = resources::decodeRefPack(vectorOf(stream));
  // The error is passed on unchanged, so the tests can compare the decoder's own messages.
  if (!decoded) return std::unexpected(decoded.error());
  return textOf(*decoded);
}

common::Result<std::string> encode(std::string_view data) {
  const auto encoded = resources::encodeRefPack(vectorOf(data));
  if (!encoded) return std::unexpected(encoded.error());
  return textOf(*encoded);
}

// Builds a stream command by command with the field layout of each form, and
// the output a byte-by-byte decoder makes of it.
class StreamBuilder {
 public:
  // The number of literals must be a multiple of 4 from 4 to 112. The command byte is 0xE0 for 4
  // and 0xFB for 112; with 116 it would become 0xFC, which is the stop command.
  void run(std::string_view literals) {
    commands_ += static_cast<char>(0xE0 + literals.size() / 4 - 1);
    append(literals);
  }
  // Two command bytes: 0 to 3 literals, length 3 to 10, distance 1 to 1024.
  void copy2(std::string_view literals, std::size_t length, std::size_t distance) {
    // The first byte holds the upper two bits of the distance less one, then the length less 3 in
    // three bits, then the literal count in two. One literal with length 10 at distance 1 gives 1D
    // 00. Values are not checked, so one that is too large would spill into the neighbouring
    // field.
    const std::size_t d = distance - 1;
    commands_ += static_cast<char>(((d >> 8) << 5) | ((length - 3) << 2) | literals.size());
    commands_ += static_cast<char>(d & 0xFF);
    // The literals go out before the copy is made, so the distance counts back from behind them.
    append(literals);
    copy(length, distance);
  }
  // Three command bytes: 0 to 3 literals, length 4 to 67, distance 1 to 16384.
  void copy3(std::string_view literals, std::size_t length, std::size_t distance) {
    // The length less 4 fills the low six bits of the first byte. The second byte has the literal
    // count on top and the upper six bits of the distance below it. Length 20 at distance 20
    // without literals gives 90 00 13.
    const std::size_t d = distance - 1;
    commands_ += static_cast<char>(0x80 | (length - 4));
    commands_ += static_cast<char>((literals.size() << 6) | (d >> 8));
    commands_ += static_cast<char>(d & 0xFF);
    append(literals);
    copy(length, distance);
  }
  // Four command bytes: 0 to 3 literals, length 5 to 1028, distance 1 to 131072.
  void copy4(std::string_view literals, std::size_t length, std::size_t distance) {
    // The distance less one needs 17 bits and the length less 5 needs ten, so the top bits of both
    // share the first byte with the literal count. Its largest value is 0xDF, just below the
    // literal runs at 0xE0. Length 100 at distance 20 gives C0 00 13 5F.
    const std::size_t d = distance - 1;
    const std::size_t l = length - 5;
    commands_ += static_cast<char>(0xC0 | ((d >> 16) << 4) | ((l >> 8) << 2) | literals.size());
    commands_ += static_cast<char>((d >> 8) & 0xFF);
    commands_ += static_cast<char>(d & 0xFF);
    commands_ += static_cast<char>(l & 0xFF);
    append(literals);
    copy(length, distance);
  }
  // Whole runs of literals, up to 112 bytes each, for as long as 4 bytes remain.
  void literals(std::string_view bytes) {
    while (bytes.size() >= 4) {
      // Rounds down to a multiple of 4, the only counts a run can express: 150 bytes become runs
      // of 112 and 36, with 2 left over.
      const std::size_t size = std::min<std::size_t>(bytes.size() & ~std::size_t{3}, 112);
      run(bytes.substr(0, size));
      bytes.remove_prefix(size);
    }
    // The last 1 to 3 bytes need a copy to carry them, and the shortest one adds three repeats of
    // the last byte. The output is then longer than the input, 153 bytes for 150, so compare with
    // expected() and not with the bytes passed in.
    if (!bytes.empty()) copy2(bytes, 3, 1);
  }
  // The header with the output length, the commands, and the stop command.
  std::string stream(std::string_view last = "") const {
    // The header's length counts the literals in the stop command too, and is stored with the high
    // byte first. At most three bytes fit into last, because the stop commands run from 0xFC to
    // 0xFF.
    const std::size_t length = expected_.size() + last.size();
    std::string bytes = hex("10 FB");
    for (int shift : {16, 8, 0}) bytes += static_cast<char>((length >> shift) & 0xFF);
    return bytes + commands_ + static_cast<char>(0xFC + last.size()) + std::string(last);
  }
  // Has to be given the same last bytes as stream(), since neither call stores them.
  std::string expected(std::string_view last = "") const { return expected_ + std::string(last); }

 private:
  // Literals look the same in the stream and in the output. In the stream they must follow their
  // command bytes, so each command writes those first.
  void append(std::string_view literals) {
    commands_ += literals;
    expected_ += literals;
  }
  // Goes byte by byte on purpose: when the distance is shorter than the length, the later bytes
  // are read from what this copy has just written. The distance must be at least 1 and no more
  // than the output so far.
  void copy(std::size_t length, std::size_t distance) {
    for (std::size_t i = 0; i < length; ++i) expected_ += expected_[expected_.size() - distance];
  }

  // Holds the commands alone; stream() adds the header and the stop, so a builder can be finished
  // with different endings.
  std::string commands_;
  std::string expected_;
};

TEST(RefPackDecode, DecodesEveryCommandForm) {
  struct Case {
    std::string description;
    std::string stream;
    std::string output;
  };
  const std::string run112 = randomBytes(112, 1);
  // These streams are written out by hand and so check the decoder without relying on
  // StreamBuilder. In 03 01 "xyz", the command carries three literals and copies 3 bytes from
  // distance 2: the output becomes xyz and then yzy, and the stop adds the exclamation mark.
  const std::vector<Case> cases = {
      {"no commands but the stop", hex("10 FB 00 00 00 FC"), ""},
      {"flags 0x11 skip three bytes", hex("11 FB 01 02 03 00 00 02 FE 41 42"), "AB"},
      {"three literals with the stop", hex("10 FB 00 00 03 FF") + "xyz", "xyz"},
      {"bytes behind the stop are ignored", hex("10 FB 00 00 01 FD 41 FF FF 00"), "A"},
      {"shortest literal run", hex("10 FB 00 00 04 E0") + "abcd" + hex("FC"), "abcd"},
      {"longest literal run", hex("10 FB 00 00 70 FB") + run112 + hex("FC"), run112},
      {"distance 1 and length 10 after one literal", hex("10 FB 00 00 0B 1D 00 61 FC"),
       std::string(11, 'a')},
      {"literals of a copy come before it", hex("10 FB 00 00 07 03 01") + "xyz" + hex("FD") + "!",
       "xyzyzy!"},
      {"three-byte form", hex("10 FB 00 00 06 80 40 00") + "q" + hex("FD") + "r", "qqqqqr"},
      {"four-byte form", hex("10 FB 00 00 06 C1 00 00 00") + "z" + hex("FC"), "zzzzzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const auto output = decode(c.stream);
    ASSERT_TRUE(output) << output.error().message;
    EXPECT_EQ(*output, c.output);
  }
}

TEST(RefPackDecode, CopyFormsReachTheLimitsOfTheirFields) {
  // 131072 bytes of history for the farthest distance of the four-byte form.
  const std::string history = randomBytes(131072, 2);
  struct Case {
    std::string description;
    // A pointer to the member function lets one table drive all three copy forms.
    void (StreamBuilder::*copy)(std::string_view, std::size_t, std::size_t);
    std::string literals;
    std::size_t length;
    std::size_t distance;
  };
  // The middle cases sit where a field spills into its upper bits. Distance 257 is stored as 256,
  // the first value that does not fit the low byte, and 65537 as 65536, which needs the bit in the
  // command byte. In the four-byte form length 260 is stored as 255 and 261 as 256, the first to
  // use the length bits there.
  const std::vector<Case> cases = {
      {"two bytes, shortest and nearest", &StreamBuilder::copy2, "", 3, 1},
      {"two bytes, longest and farthest", &StreamBuilder::copy2, "abc", 10, 1024},
      {"two bytes, distance 256", &StreamBuilder::copy2, "a", 7, 256},
      {"two bytes, distance 257", &StreamBuilder::copy2, "ab", 7, 257},
      {"three bytes, shortest and nearest", &StreamBuilder::copy3, "", 4, 1},
      {"three bytes, longest and farthest", &StreamBuilder::copy3, "abc", 67, 16384},
      {"three bytes, distance 257", &StreamBuilder::copy3, "a", 40, 257},
      {"four bytes, shortest and nearest", &StreamBuilder::copy4, "", 5, 1},
      {"four bytes, longest and farthest", &StreamBuilder::copy4, "abc", 1028, 131072},
      {"four bytes, distance 65536", &StreamBuilder::copy4, "ab", 260, 65536},
      {"four bytes, distance 65537", &StreamBuilder::copy4, "a", 261, 65537},
      {"four bytes, length 256", &StreamBuilder::copy4, "", 256, 300},
      {"four bytes, length 261", &StreamBuilder::copy4, "", 261, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    StreamBuilder builder;
    // The history divides by 4, so literals() adds no closing copy and the output is exactly
    // 131072 bytes long before the tested command.
    builder.literals(history);
    (builder.*c.copy)(c.literals, c.length, c.distance);
    const auto output = decode(builder.stream("end"));
    ASSERT_TRUE(output) << output.error().message;
    EXPECT_TRUE(*output == builder.expected("end"));
  }
}

TEST(RefPackDecode, OverlappingCopiesRepeatTheLastBytes) {
  // Every distance shorter than the length, for lengths of each form and
  // around the sizes at which copies change their strategy.
  for (std::size_t distance = 1; distance <= 40; ++distance) {
    // The lengths fall on both sides of the limits of the forms, 10 and 67, and of powers of two.
    for (std::size_t length : {3u, 4u, 5u, 7u, 10u, 16u, 33u, 67u, 100u, 1028u}) {
      SCOPED_TRACE(testing::Message() << "distance " << distance << " length " << length);
      StreamBuilder builder;
      // 40 bytes of history are enough for the largest distance to reach back exactly to the start
      // of the output.
      builder.literals(randomBytes(40, static_cast<std::uint32_t>(distance)));
      // Each length goes through every form that can hold it: 3 through the first only, 7 through
      // all three, 100 through the last only. The literals in front of the later copies give them
      // a different alignment and make the repeated bytes differ.
      if (length <= 10) builder.copy2("", length, distance);
      if (length >= 4 && length <= 67) builder.copy3("x", length, distance);
      if (length >= 5) builder.copy4("yz", length, distance);
      const auto output = decode(builder.stream());
      ASSERT_TRUE(output) << output.error().message;
      EXPECT_EQ(*output, builder.expected());
    }
  }
}

TEST(RefPackDecode, BackReferencesUpToTheOutputStartAndItsEnd) {
  // A distance of the whole output so far, and a copy that fills the output to
  // the header's length, are the last ones allowed.
  StreamBuilder builder;
  // The output grows from 8 to 1036 bytes. The literal makes it 1037, so the next copy, at
  // distance 1037, starts from the very first byte and brings the output to 1104. The last copy
  // ends at 1114, just where the header says the output ends.
  builder.literals("abcdefgh");
  builder.copy4("", 1028, 8);
  builder.copy3("i", 67, 1037);
  builder.copy2("", 10, 1024);
  const auto output = decode(builder.stream());
  ASSERT_TRUE(output) << output.error().message;
  EXPECT_EQ(*output, builder.expected());
}

TEST(RefPackDecode, LongestCopiesFillTheLargestOutput) {
  // 4 literals and 16320 copies of 1028 bytes at distance 1: the most output a
  // stream can make for its size.
  std::string commands = hex("E0") + "abcd";
  // CC 00 00 FF is the longest copy at the nearest distance: the length field holds 1023, and 5
  // more makes 1028.
  for (int i = 0; i < 16320; ++i) commands += hex("CC 00 00 FF");
  // FF FF 05 is 16776965, that is 4 + 16320 * 1028 + 1. One more copy of 1028 would exceed what
  // the three length bytes can hold.
  const auto output = decode(hex("10 FB FF FF 05") + commands + hex("FD") + "e");
  ASSERT_TRUE(output) << output.error().message;
  ASSERT_EQ(output->size(), 4 + 16320 * 1028 + 1u);
  EXPECT_EQ(output->substr(0, 4), "abcd");
  // Every copy repeats the last literal, so the first other byte behind the four literals has to
  // be the one from the stop command.
  EXPECT_EQ(output->find_first_not_of('d', 4), output->size() - 1);
}

TEST(RefPackDecode, RefusesHostileStreams) {
  struct Case {
    std::string description;
    std::string stream;
    std::string error;
  };
  const std::string notRefPack = "expected SHPI or EA RefPack stream";
  const std::string header = "truncated RefPack header";
  const std::string command = "truncated RefPack command";
  const std::string literal = "RefPack literal outside stream/output";
  const std::string reference = "invalid RefPack back-reference";
  const std::string terminator = "missing RefPack terminator";
  const std::vector<Case> cases = {
      {"empty input", "", notRefPack},
      {"four bytes", hex("10 FB 00 00"), notRefPack},
      {"an FSH container", "SHPI" + hex("10 00 00 00 00 00 00 00"), notRefPack},
      {"flags 0x92", hex("92 FB 00 00 00 FC"), notRefPack},
      {"flags 0x90 and five bytes", hex("90 FB 00 00 00"), header},
      {"flags 0x90 and a header only", hex("90 FB 00 00 00 00"), terminator},
      {"flags 0x91 and nine bytes", hex("91 FB 00 00 00 00 00 00 00"), header},
      {"flags 0x12", hex("12 FB 00 00 00 FC"), notRefPack},
      {"flags 0x01", hex("01 FB 00 00 00 FC"), notRefPack},
      {"wrong signature", hex("10 FA 00 00 00 FC"), notRefPack},
      {"flags 0x11 and five bytes", hex("11 FB 00 00 00"), header},
      {"flags 0x11 and seven bytes", hex("11 FB 00 00 00 00 00"), header},
      {"flags 0x11 and a header only", hex("11 FB 00 00 00 00 00 00"), terminator},
      {"a header only", hex("10 FB 00 00 00"), terminator},
      {"output complete but no stop", hex("10 FB 00 00 04 E0 41 42 43 44"), terminator},
      {"stop one byte short of the header", hex("10 FB 00 00 05 E0 41 42 43 44 FC"),
       "RefPack length 4 does not match header 5"},
      {"largest length claimed, nothing given", hex("10 FB FF FF FF FC"),
       "RefPack length 0 does not match header 16777215"},
      {"stop literals cut", hex("10 FB 00 00 03 FF 41 42"), literal},
      {"stop literals beyond the header", hex("10 FB 00 00 01 FE 41 42"), literal},
      {"literal run cut", hex("10 FB 00 00 08 E1 41 42 43 44 45 46 47"), literal},
      {"literal run beyond the header", hex("10 FB 00 00 03 E0 41 42 43 44 FC"), literal},
      {"literal run with a zero header", hex("10 FB 00 00 00 E0 41 42 43 44 FC"), literal},
      {"two-byte command cut", hex("10 FB 00 00 05 00"), command},
      {"three-byte command cut after one byte", hex("10 FB 00 00 05 80"), command},
      {"three-byte command cut after two bytes", hex("10 FB 00 00 05 80 00"), command},
      {"four-byte command cut after three bytes", hex("10 FB 00 00 05 C0 00 00"), command},
      {"four-byte command cut after one byte", hex("10 FB 00 00 05 DF"), command},
      {"copy literals cut", hex("10 FB 00 00 08 03 00 41"), literal},
      {"three-byte copy literals cut", hex("10 FB 00 00 08 80 C0 00 41 42"), literal},
      {"four-byte copy literals cut", hex("10 FB 00 00 08 C3 00 00 00 41 42"), literal},
      {"copy literals beyond the header", hex("10 FB 00 00 02 03 00 41 42 43 FC"), literal},
      {"reference into an empty output", hex("10 FB 00 00 03 00 00 FC"), reference},
      {"reference one byte before the start", hex("10 FB 00 00 04 01 01 41 FC"), reference},
      {"three-byte reference before the start", hex("10 FB 00 00 06 80 40 01 41 FC"), reference},
      {"four-byte reference before the start", hex("10 FB 00 00 06 C1 00 01 00 41 FC"), reference},
      {"farthest reference into a short output", hex("10 FB 00 00 0A D1 FF FF 00 41 FC"),
       reference},
      {"copy beyond the header", hex("10 FB 00 00 03 01 00 41 FC"), reference},
      {"longest copy beyond the header", hex("10 FB 00 04 00 CD 00 00 FF 41 FC"), reference},
      // Streams far too short for the length they claim fail as any other.
      {"claiming 16 MiB, command cut", hex("10 FB FF FF FF E0 41 42 43 44 80 00"), command},
      {"claiming 16 MiB, literals cut", hex("10 FB FF FF FF E0 41 42"), literal},
      {"claiming 16 MiB, reference before the start", hex("10 FB FF FF FF 01 01 41 FC"), reference},
      {"claiming 16 MiB, no stop", hex("10 FB FF FF FF E0 41 42 43 44 CC 00 00 FF"), terminator},
      {"claiming 16 MiB, stopping short",
       hex("11 FB FF FF FF FF FF FF E0 41 42 43 44 CC 00 00 FF FC"),
       "RefPack length 1032 does not match header 16777215"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const auto output = decode(c.stream);
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().message, c.error);
  }
}

TEST(RefPackDecode, EveryCutAndDamagedStreamIsDecodedOrRefusedCleanly) {
  StreamBuilder builder;
  // 150 is not a multiple of 4, so the runs are followed by a short copy as well, and the stream
  // contains every kind of command. It makes 935 bytes of output.
  builder.literals(randomBytes(150, 3));
  builder.copy2("ab", 9, 100);
  builder.copy3("c", 60, 3);
  builder.copy4("def", 700, 152);
  builder.run("ghij");
  const std::string stream = builder.stream("xyz");
  // The messages about the signature and the header are left out, because the first five bytes
  // stay intact in every stream tried here.
  const std::set<std::string> messages = {
      "truncated RefPack command", "RefPack literal outside stream/output",
      "invalid RefPack back-reference", "missing RefPack terminator"};
  // Success counts as false, so a cut stream that still decodes fails the test. The message about
  // lengths contains numbers that vary, so only its beginning is compared.
  const auto refusedWithKnownMessage = [&](const common::Result<std::string>& output) {
    if (output) return false;
    return messages.contains(output.error().message) ||
           output.error().message.starts_with("RefPack length ");
  };

  // Cut anywhere behind the header and before the stop's last literal.
  for (std::size_t size = 5; size < stream.size(); ++size) {
    SCOPED_TRACE(testing::Message() << "cut at " << size);
    EXPECT_TRUE(refusedWithKnownMessage(decode(stream.substr(0, size))));
  }
  // Every value of every byte behind the header: a stream of its own length
  // or a refusal, never a read or write out of bounds.
  for (std::size_t at = 5; at < stream.size(); ++at) {
    // Starts from the intact stream at each position, so exactly one byte can differ at a time.
    std::string damaged = stream;
    for (int value = 0; value < 256; ++value) {
      damaged[at] = static_cast<char>(value);
      const auto output = decode(damaged);
      if (output) {
        // Only the size can be checked, since a changed literal decodes without an error to
        // different bytes. The header is undamaged, so any accepted output must have its length.
        EXPECT_EQ(output->size(), builder.expected("xyz").size());
      } else {
        EXPECT_TRUE(refusedWithKnownMessage(output)) << output.error().message;
      }
    }
  }
}

TEST(RefPackEncode, WritesLiteralRunsAndTheStopWhereNothingRepeats) {
  const std::string five = "01234";
  EXPECT_EQ(encode(""), hex("10 FB 00 00 00 FC"));
  // A run takes multiples of 4 only, so the fifth byte travels with the stop command, FD standing
  // for one literal.
  EXPECT_EQ(encode(five), hex("10 FB 00 00 05 E0") + "0123" + hex("FD") + "4");
  const std::string bytes113 = randomBytes(113, 4);
  // 113 bytes are one more than the longest run: FB covers 112 and the stop takes the last.
  EXPECT_EQ(encode(bytes113),
            hex("10 FB 00 00 71 FB") + bytes113.substr(0, 112) + hex("FD") + bytes113.substr(112));
  EXPECT_EQ(encode("abcdefgh"), hex("10 FB 00 00 08 E1") + "abcdefgh" + hex("FC"));
  EXPECT_EQ(encode("abc"), hex("10 FB 00 00 03 FF") + "abc");
}

TEST(RefPackEncode, RoundTripsDataOfEveryShape) {
  struct Shape {
    std::string name;
    // A plain function pointer is enough because none of the shapes' lambdas captures anything.
    std::string (*make)(std::size_t size);
  };
  const std::vector<Shape> shapes = {
      {"zeros", [](std::size_t size) { return std::string(size, '\0'); }},
      {"random", [](std::size_t size) { return randomBytes(size, 5); }},
      {"runs",
       [](std::size_t size) {
         std::string bytes;
         while (bytes.size() < size) bytes += std::string(bytes.size() % 37 + 1, 'A');
         return bytes.substr(0, size);
       }},
      {"texture-like",
       [](std::size_t size) {
         // A head of 20 bytes followed by a pattern that repeats every 251 bytes. 251 is prime, so
         // no value comes twice within a period and copies can only reach back by whole periods.
         // Sizes below 20 simply cut the head.
         std::string bytes = "SHPI" + std::string(12, '\x01') + "car0";
         for (std::size_t i = 0; bytes.size() < size; ++i) {
           bytes += static_cast<char>(i * 7 % 251);
         }
         return bytes.substr(0, size);
       }},
  };
  std::vector<std::size_t> sizes;
  // The sizes lie around whole runs of 112, where the encoder changes what it writes: up to 3
  // leftover bytes fit into the stop, 4 need a run of their own, and 108 and 111 are the largest
  // leftover run without and with three more bytes.
  for (std::size_t runs : {0u, 1u, 2u, 9u}) {
    for (std::size_t leftover = 0; leftover <= 8; ++leftover)
      sizes.push_back(runs * 112 + leftover);
    sizes.push_back(runs * 112 + 108);
    sizes.push_back(runs * 112 + 111);
  }
  // One size beyond 65536, so that positions no longer fit 16 bits.
  sizes.push_back(65536 + 3);

  for (const Shape& shape : shapes) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(testing::Message() << shape.name << " of " << size << " bytes");
      const std::string data = shape.make(size);
      const auto encoded = encode(data);
      ASSERT_TRUE(encoded) << encoded.error().message;
      // The bound is the cost of storing everything as literals: five header bytes, the stop, and
      // one command per run. For 113 bytes that is 113 + 6 + 1 = 120, the exact size of the stream
      // the test above expects.
      const std::size_t runs = size / 112 + (size % 112 >= 4 ? 1 : 0);
      EXPECT_EQ(resources::refPackBound(size), size + 6 + runs);
      EXPECT_LE(encoded->size(), resources::refPackBound(size));
      // Random bytes hold no repeat worth more than a byte or two.
      if (shape.name == "random") {
        // Checks the other direction too: data without repeats must come within 8 bytes of the
        // bound, so the bound is not needlessly wide.
        EXPECT_GE(encoded->size() + 8, resources::refPackBound(size));
      }
      const auto decoded = decode(*encoded);
      ASSERT_TRUE(decoded) << decoded.error().message;
      EXPECT_TRUE(*decoded == data);
    }
  }
}

TEST(RefPackEncode, HoldsUpToTheLargest24BitLength) {
  const std::size_t largest = (std::size_t{1} << 24) - 1;
  std::string data = randomBytes(largest, 6);
  const auto encoded = encode(data);
  ASSERT_TRUE(encoded) << encoded.error().message;
  // All three length bytes are at their maximum, so a single further byte cannot be expressed and
  // has to be refused instead of wrapping to zero.
  EXPECT_EQ(encoded->substr(0, 5), hex("10 FB FF FF FF"));
  const auto decoded = decode(*encoded);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_TRUE(*decoded == data);

  data.push_back('!');
  const auto tooLong = encode(data);
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error().message, "RefPack output exceeds its 24-bit length capacity");
}

TEST(RefPackEncode, ChoosesTheSmallestCommandForEachCopy) {
  // Twenty bytes that hold no repeat of their own.
  const std::string twenty = "0123456789abcdefghij";
  struct Case {
    std::string description;
    std::string data;
    std::string stream;
  };
  // The forms end at lengths 10, 67 and 1028, so a copy of 20 needs three bytes and one of 100
  // needs four. Up to three literals ride along with a copy for free: in "ababab" the command 06
  // 01 carries "ab" and copies 4 bytes from distance 2, with no run in front.
  const std::vector<Case> cases = {
      {"one literal, then ten copies of it in the two-byte form", std::string(11, 'a'),
       hex("10 FB 00 00 0B 1D 00 61 FC")},
      {"four bytes from two back in the two-byte form, carrying two literals", "ababab",
       hex("10 FB 00 00 06 06 01") + "ab" + hex("FC")},
      {"a copy of 20 in the three-byte form", twenty + twenty,
       hex("10 FB 00 00 28 E4") + twenty + hex("90 00 13 FC")},
      {"a copy of 100 in the four-byte form", twenty + twenty + twenty + twenty + twenty + twenty,
       hex("10 FB 00 00 78 E4") + twenty + hex("C0 00 13 5F FC")},
      {"literals behind the last copy go with the stop", twenty + twenty + "xyz",
       hex("10 FB 00 00 2B E4") + twenty + hex("90 00 13 FF") + "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const auto encoded = encode(c.data);
    ASSERT_TRUE(encoded) << encoded.error().message;
    // Pins the exact bytes. A change to the encoder's search that finds another stream, even a
    // valid one of equal size, fails here.
    EXPECT_EQ(*encoded, c.stream);
    const auto decoded = decode(*encoded);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, c.data);
  }
}

// Random bytes in which a block of them comes back from distance behind, and
// a last run of random bytes: a copy of the block saves at least what it
// covers less its command, and no other copy is possible.
std::string repeatAt(std::size_t block, std::size_t distance, std::uint32_t seed) {
  // The block must not be longer than the distance, because it is taken from the first distance
  // bytes. The result has distance + block + 50 bytes, and the seed after the given one is used up
  // as well.
  std::string data = randomBytes(distance, seed);
  return data + data.substr(0, block) + randomBytes(50, seed + 1);
}

TEST(RefPackEncode, RoundTripsAtTheLimitsOfTheCopyForms) {
  struct Case {
    std::string description;
    std::string data;
    // Zero means that only the general bound applies.
    std::size_t most;  // the stream's largest size
  };
  // The size with no copy at all, for a block of 1000 coming back at distance 131072. The case
  // using it must stay 900 bytes below, which takes nearly the whole block as a copy.
  const std::size_t literalsOnly = resources::refPackBound(131072 + 1000 + 50);
  // The smallest inputs have exact costs: three bytes fit into the stop, giving 6 + 3 = 9, while
  // four need a run and give 6 + 4 + 1 = 11. A million equal bytes take about 973 copies of four
  // bytes each, which fits the limit of 4008. The distances 1024 and 16384 are the last ones their
  // forms can express.
  const std::vector<Case> cases = {
      {"empty", "", 6},
      {"one byte", "x", 7},
      {"two bytes", "xy", 8},
      {"three bytes", "xyz", 9},
      {"three equal bytes", "aaa", 9},
      {"four equal bytes, too few to look for a copy", "aaaa", 11},
      // About four bytes per copy of 1028.
      {"a long run of one byte", std::string(1'000'000, '\xAA'), 4000 + 8},
      {"runs of every length up to 1100",
       [] {
         std::string runs;
         // The value wraps every 256 runs, so byte values come back, but neighbouring runs always
         // differ and each stays a run of its own.
         for (std::size_t n = 1; n <= 1100; ++n) runs += std::string(n, static_cast<char>(n));
         return runs;
       }(),
       1100 * 7},
      // Behind bytes that do not repeat, the encoder looks at every few
      // positions only, so it may begin the copy a few bytes late.
      {"the longest copy, 1028 bytes", randomBytes(1028, 7) + randomBytes(1028, 7),
       resources::refPackBound(1028) + 4 + 8},
      {"a block back at the farthest distance, 131072", repeatAt(1000, 131072, 8),
       literalsOnly - 900},
      {"a block back one byte beyond the farthest distance", repeatAt(1000, 131073, 9), 0},
      {"a block back at distance 16384, the three-byte form", repeatAt(60, 16384, 10), 0},
      {"a block back at distance 16385, four bytes needed", repeatAt(60, 16385, 11), 0},
      {"a block back at distance 1024, the two-byte form", repeatAt(9, 1024, 12), 0},
      {"literal runs around 112 between repeats",
       [] {
         std::string data;
         // The gaps put literal runs just below, at and above one and two full runs of 112, with
         // and without a remainder of 3, and then force a copy of the repeated word.
         for (std::size_t gap : {108u, 111u, 112u, 113u, 115u, 116u, 224u, 227u}) {
           data += randomBytes(gap, static_cast<std::uint32_t>(gap)) + "REPEATED" + "REPEATED";
         }
         return data;
       }(),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const auto encoded = encode(c.data);
    ASSERT_TRUE(encoded) << encoded.error().message;
    EXPECT_LE(encoded->size(), resources::refPackBound(c.data.size()));
    if (c.most != 0) {
      EXPECT_LE(encoded->size(), c.most);
    }
    const auto decoded = decode(*encoded);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_TRUE(*decoded == c.data);
  }
}

// The encoder weighs its input in parts of 16 KiB; a long repeat that begins
// one or two bytes before such a part ends reaches no byte of the part's end
// (a copy takes three bytes at least) and is still written whole.
TEST(RefPackEncode, RoundTripsLongRepeatsThatBeginAtEveryByteAroundAPartsEnd) {
  for (const std::size_t part : {std::size_t{16384}, std::size_t{32768}}) {
    for (std::size_t begin = part - 6; begin <= part + 6; ++begin) {
      SCOPED_TRACE(testing::Message() << "a repeat of 200 bytes at " << begin);
      const std::string data = repeatAt(200, begin, static_cast<std::uint32_t>(begin));
      const auto encoded = encode(data);
      ASSERT_TRUE(encoded) << encoded.error().message;
      EXPECT_LT(encoded->size(), resources::refPackBound(data.size()) - 190);
      const auto decoded = decode(*encoded);
      ASSERT_TRUE(decoded) << decoded.error().message;
      EXPECT_TRUE(*decoded == data);
    }
  }
}

TEST(RefPackEncode, ReachesBackAsFarAsTheFormsAllowAndNoFarther) {
  // A block of 1000 bytes that comes back from 131072 bytes behind is one
  // copy; from 131073 bytes behind it stays literal.
  const std::size_t literals = 131072 + 1000 + 50;
  // 1000 bytes fit into one copy command, whose limit is 1028, so nearly all of the block is
  // saved.
  const auto reached = encode(repeatAt(1000, 131072, 13));
  ASSERT_TRUE(reached);
  EXPECT_LT(reached->size(), resources::refPackBound(literals) - 900);
  // The margin of 900 leaves room for the copy's own command and for a copy that starts a little
  // late.
  const auto beyond = encode(repeatAt(1000, 131073, 14));
  ASSERT_TRUE(beyond);
  // The data is one byte longer here because the distance is. Staying within 100 bytes of the
  // bound rules out that the block was copied, even in part beyond that margin.
  EXPECT_GT(beyond->size(), resources::refPackBound(literals + 1) - 100);
}

}  // namespace

// Pixels of 32-bit images share their alpha bytes and shading, so every four
// bytes of a row repeat all over; a row that comes back from far behind, with
// many nearer repeats of each of its four bytes (but not of eight) between, is
// still found and copied.
TEST(RefPackEncode, FindsAFarRepeatBehindNearerRepeatsOfItsFirstBytes) {
  const std::string block = "\x10\x20\x30\xFF" + randomBytes(60, 15);
  std::string filler;
  std::uint32_t seed = 16;
  for (int repeat = 0; repeat < 12; ++repeat) {
    for (std::size_t at = 0; at + 6 <= block.size(); ++at) {
      filler += block.substr(at, 6) + randomBytes(10, seed++);
    }
  }
  const std::string head = randomBytes(100, 90);
  const std::string repeated = head + block + filler + block;
  const std::string fresh = head + block + filler + "\x10\x20\x30\xFF" + randomBytes(60, 91);
  const auto withRepeat = encode(repeated);
  const auto withoutRepeat = encode(fresh);
  ASSERT_TRUE(withRepeat && withoutRepeat);
  EXPECT_EQ(decode(*withRepeat), repeated);
  // The 64 bytes become one copy of four command bytes.
  EXPECT_LE(withRepeat->size() + 50, withoutRepeat->size());
}

// Images 250 pixels wide of 32-bit and 16-bit pixels, the shape of the
// textures that packed worst, round-trip whole.
TEST(RefPackEncode, RoundTripsImages250PixelsWide) {
  for (const std::size_t pixelBytes : {std::size_t{4}, std::size_t{2}}) {
    SCOPED_TRACE(testing::Message() << pixelBytes << " bytes per pixel");
    std::mt19937 random(static_cast<std::uint32_t>(pixelBytes));
    std::string image;
    for (std::size_t y = 0; y < 128; ++y) {
      for (std::size_t x = 0; x < 250; ++x) {
        const auto shade = static_cast<char>((x / 8 + y / 8) * 3 + random() % 3);
        image += pixelBytes == 4 ? std::string{shade, shade, static_cast<char>(shade / 2), '\xFF'}
                                 : std::string{shade, static_cast<char>(shade >> 3)};
      }
    }
    const auto encoded = encode(image);
    ASSERT_TRUE(encoded);
    EXPECT_LT(encoded->size(), image.size() / 2);
    EXPECT_EQ(decode(*encoded), image);
  }
}
