// Text helpers shared by every layer: the %q quoting of messages, UTF-8
// decoding and case folding of entry names, and integer text as users type it.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/integer_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"

namespace {

using common::IntegerError;

TEST(Quote, EscapesLikeMessagesNeed) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"car.fce", R"("car.fce")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"with blank", R"("with blank")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x01\x1b\x7f", 4), R"("\x00\x01\x1b\x7f")"},
      // Printable non-ASCII characters stay as they are.
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97",
       "\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97\""},
      // A valid U+FFFD is printable; only invalid bytes become \x escapes.
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
      // Non-printable characters: C1 control, no-break space, line separator,
      // byte order mark, private use, and a noncharacter above U+FFFF.
      {"\xc2\x85", R"("\u0085")"},
      {"\xc2\xa0", R"("\u00a0")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xee\x80\x80", R"("\ue000")"},
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      // Bytes that are not valid UTF-8, one escape per byte: Latin-1, a cut
      // sequence, an overlong form, a surrogate, a value above U+10FFFF.
      {"\xe9.tga", R"("\xe9.tga")"},
      {"ab\xe2\x82", R"("ab\xe2\x82")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      {"\xff\xfe", R"("\xff\xfe")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(common::quote(c.text), c.quoted);
  }
}

TEST(Utf8, DecodesRunesAndRejectsInvalidSequences) {
  struct Case {
    std::string text;
    char32_t value;
    std::size_t size;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"A", 'A', 1, true},
      {"\xc3\xa9", 0xE9, 2, true},
      {"\xe2\x82\xac", 0x20AC, 3, true},
      {"\xf0\x9f\x9a\x97", 0x1F697, 4, true},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4, true},
      {"\xe9", common::kReplacementChar, 1, false},
      {"\x80", common::kReplacementChar, 1, false},
      {"\xc3", common::kReplacementChar, 1, false},
      {"\xe2\x82", common::kReplacementChar, 1, false},
      {"\xc3\x28", common::kReplacementChar, 1, false},
      {"\xc1\xbf", common::kReplacementChar, 1, false},
      {"\xe0\x9f\xbf", common::kReplacementChar, 1, false},
      {"\xed\xbf\xbf", common::kReplacementChar, 1, false},
      {"\xf4\x90\x80\x80", common::kReplacementChar, 1, false},
      {"\xf8\x88\x80\x80\x80", common::kReplacementChar, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::quote(c.text));
    const common::Rune rune = common::decodeRune(c.text, 0);
    EXPECT_EQ(rune.value, c.value);
    EXPECT_EQ(rune.size, c.size);
    EXPECT_EQ(rune.valid, c.valid);
    EXPECT_EQ(common::isValidUtf8(c.text), c.valid);
  }
  // Decoding in the middle of a text does not read past its end.
  const std::string_view text = "a\xe2\x82";
  EXPECT_FALSE(common::decodeRune(text, 1).valid);
  EXPECT_FALSE(common::decodeRune(text, 2).valid);
  EXPECT_TRUE(common::isValidUtf8(""));
}

TEST(Utf8, EveryByteSequenceIsHandledWithinItsBounds) {
  // Each lead byte alone, and followed by one or two continuation bytes, at the
  // very end of an exact-size heap buffer.
  for (int lead = 0; lead < 256; ++lead) {
    for (std::size_t continuations = 0; continuations < 3; ++continuations) {
      std::vector<char> bytes(1 + continuations, static_cast<char>(0x80));
      bytes[0] = static_cast<char>(lead);
      const std::string_view text(bytes.data(), bytes.size());
      SCOPED_TRACE(common::quote(text));
      const std::string valid = common::toValidUtf8(text);
      EXPECT_TRUE(common::isValidUtf8(valid));
      EXPECT_EQ(valid == text, common::isValidUtf8(text));
      const std::string quoted = common::quote(text);
      EXPECT_EQ(quoted.front(), '"');
      EXPECT_EQ(quoted.back(), '"');
      EXPECT_TRUE(common::isValidUtf8(quoted));
      EXPECT_TRUE(common::equalFold(text, text));
      EXPECT_FALSE(common::toLower(text).empty());
      EXPECT_LE(common::trimSpace(text).size(), text.size());
    }
  }
}

TEST(Utf8, ToValidUtf8ReplacesEveryInvalidByte) {
  EXPECT_EQ(common::toValidUtf8("car.fce"), "car.fce");
  EXPECT_EQ(common::toValidUtf8("\xc3\xa9"), "\xc3\xa9");
  EXPECT_EQ(common::toValidUtf8("a\xe9"
                                "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(common::toValidUtf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(common::toValidUtf8("x\xe2\x82"), "x\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(Utf8, SimpleFoldMapsEachCharacterToOne) {
  struct Case {
    char32_t rune;
    char32_t folded;
  };
  const std::vector<Case> cases = {
      {'A', 'a'},        // ASCII upper case
      {'a', 'a'},        // ASCII lower case
      {'[', '['},        // ASCII other
      {0xC9, 0xE9},      // É -> é
      {0x212A, 'k'},     // Kelvin sign
      {0x17F, 's'},      // long s
      {0x3A3, 0x3C3},    // Σ -> σ
      {0x3C2, 0x3C3},    // final ς -> σ
      {0x2126, 0x3C9},   // Ohm sign -> ω
      {0x13F8, 0x13F0},  // Cherokee small letter folds to the capital
      {0x1E9E, 0xDF},    // capital sharp s has the simple folding ß
      {0xDF, 0xDF},      // ß has only a full folding (ss)
      {0x130, 0x130},    // İ has only a full folding
      {0x149, 0x149},    // ŉ has only a full folding
      {0x1F88, 0x1F80},  // Greek capital with prosgegrammeni
      {0x1F600, 0x1F600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.rune));
    EXPECT_EQ(common::simpleFold(c.rune), c.folded);
  }
}

TEST(Utf8, EqualFoldComparesNamesUnderSimpleFolding) {
  struct Case {
    std::string left;
    std::string right;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"", "", true},
      {"", "a", false},
      {"CAR.FCE", "car.fce", true},
      {"car.fce", "car.fc", false},
      {"car.fce", "car.fcf", false},
      {"\xc3\x84rger", "\xc3\xa4RGER", true},                          // Ärger / äRGER
      {"\xe2\x84\xaa", "K", true},                                     // Kelvin sign / K
      {"\xc5\xbf", "S", true},                                         // long s / S
      {"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x82", true},  // ΣΑΣ / σας
      {"\xe1\xba\x9e", "\xc3\x9f", true},                              // ẞ / ß
      {"\xc3\x9f", "ss", false},                                       // no full folding
      {"\xc4\xb0", "i", false},                                        // İ / i
      // Bytes that are not valid UTF-8 match only the same byte.
      {"\xe9.tga", "\xe9.TGA", true},
      {"\xe9.tga", "\xe8.tga", false},
      {"\xe9.tga", "\xc3\xa9.tga", false},  // Latin-1 é / UTF-8 é
      {"\xc9.tga", "\xe9.tga", false},      // Latin-1 É / é are two bytes
      {"\xff", "\xef\xbf\xbd", false},      // invalid byte / U+FFFD
      {"\xc3", "\xc3\xa9", false},
      {"a\xc3", "a\xc3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::quote(c.left) + " vs " + common::quote(c.right));
    EXPECT_EQ(common::equalFold(c.left, c.right), c.equal);
    EXPECT_EQ(common::equalFold(c.right, c.left), c.equal);
  }
}

TEST(Utf8, ToLowerLowerCasesFully) {
  struct Case {
    std::string text;
    std::string lower;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"CAR.FCE", "car.fce"},
      {"\xc3\x80\xc3\x89\xc3\x8e", "\xc3\xa0\xc3\xa9\xc3\xae"},  // ÀÉÎ
      {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},                  // ΣΑ
      {"\xc4\xb0", "i\xcc\x87"},                                 // İ -> i + combining dot
      {"\xe1\xba\x9e", "\xc3\x9f"},                              // ẞ -> ß
      {"A\xe9"
       "B\xc3",
       "a\xe9"
       "b\xc3"},  // invalid bytes kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::quote(c.text));
    EXPECT_EQ(common::toLower(c.text), c.lower);
  }
}

TEST(Utf8, TrimSpaceRemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"   ", ""},
      {"  Always  ", "Always"},
      {"\t\n\v\f\r a b\r\n", "a b"},
      {"\xc2\xa0\xc2\x85x\xe3\x80\x80", "x"},  // NBSP, NEL, ideographic space
      {"\xe2\x80\xa8x\xe2\x80\xa9", "x"},      // line and paragraph separator
      {"\xe3\x80\x80", ""},
      {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},  // zero width space is not white space
      {"x\xa0", "x\xa0"},                  // a lone byte A0 is not NBSP
      {"\xa0x", "\xa0x"},
      {"x\x80\x80\x80 ", "x\x80\x80\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(common::quote(c.text));
    EXPECT_EQ(common::trimSpace(c.text), c.trimmed);
  }
}

TEST(IntegerText, ParsesUnsignedTextWithPrefixesAndUnderscores) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string text;
    std::uint64_t maximum;
    std::uint64_t value;  // when error is unset
    std::optional<IntegerError> error;
  };
  const std::vector<Case> cases = {
      {"0", kMax, 0, {}},
      {"42", kMax, 42, {}},
      {"0x1F", kMax, 31, {}},
      {"0X1f", kMax, 31, {}},
      {"0b101", kMax, 5, {}},
      {"0B11", kMax, 3, {}},
      {"0o17", kMax, 15, {}},
      {"017", kMax, 15, {}},
      {"1_000", kMax, 1000, {}},
      {"0x_ff", kMax, 255, {}},
      {"0_7", kMax, 7, {}},
      {"255", 255, 255, {}},
      {"18446744073709551615", kMax, kMax, {}},
      {"0xFFFFFFFFFFFFFFFF", kMax, kMax, {}},
      {"", kMax, 0, IntegerError::syntax},
      {"0x", kMax, 0, IntegerError::syntax},
      {"0b", kMax, 0, IntegerError::syntax},
      {"_1", kMax, 0, IntegerError::syntax},
      {"1_", kMax, 0, IntegerError::syntax},
      {"1__0", kMax, 0, IntegerError::syntax},
      {"08", kMax, 0, IntegerError::syntax},
      {"0b2", kMax, 0, IntegerError::syntax},
      {"0x1g", kMax, 0, IntegerError::syntax},
      {"12a", kMax, 0, IntegerError::syntax},
      {" 1", kMax, 0, IntegerError::syntax},
      {"1 ", kMax, 0, IntegerError::syntax},
      {"+5", kMax, 0, IntegerError::syntax},
      {"-5", kMax, 0, IntegerError::syntax},
      {"1.5", kMax, 0, IntegerError::syntax},
      {"256", 255, 0, IntegerError::range},
      {"0x100", 255, 0, IntegerError::range},
      {"18446744073709551616", kMax, 0, IntegerError::range},
      {"0x1_0000_0000_0000_0000", kMax, 0, IntegerError::range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = common::parseUnsignedText(c.text, c.maximum);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, c.value);
    }
  }
}

TEST(IntegerText, ParsesSignedTextWithinTheGivenRange) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string text;
    std::int64_t minimum;
    std::int64_t maximum;
    std::int64_t value;
    std::optional<IntegerError> error;
  };
  const std::vector<Case> cases = {
      {"5", kMin, kMax, 5, {}},
      {"+5", kMin, kMax, 5, {}},
      {"-5", kMin, kMax, -5, {}},
      {"-0x10", kMin, kMax, -16, {}},
      {"-0b1_0", kMin, kMax, -2, {}},
      {"9223372036854775807", kMin, kMax, kMax, {}},
      {"-9223372036854775808", kMin, kMax, kMin, {}},
      {"-0x8000000000000000", kMin, kMax, kMin, {}},
      {"-128", -128, 127, -128, {}},
      {"127", -128, 127, 127, {}},
      {"-0", 0, 10, 0, {}},
      {"9223372036854775808", kMin, kMax, 0, IntegerError::range},
      {"-9223372036854775809", kMin, kMax, 0, IntegerError::range},
      {"99999999999999999999", kMin, kMax, 0, IntegerError::range},
      {"-129", -128, 127, 0, IntegerError::range},
      {"128", -128, 127, 0, IntegerError::range},
      {"-1", 0, 10, 0, IntegerError::range},
      {"1", -10, -1, 0, IntegerError::range},
      {"", kMin, kMax, 0, IntegerError::syntax},
      {"-", kMin, kMax, 0, IntegerError::syntax},
      {"+", kMin, kMax, 0, IntegerError::syntax},
      {"--5", kMin, kMax, 0, IntegerError::syntax},
      {"+-5", kMin, kMax, 0, IntegerError::syntax},
      {"- 5", kMin, kMax, 0, IntegerError::syntax},
      {"-_5", kMin, kMax, 0, IntegerError::syntax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = common::parseSignedText(c.text, c.minimum, c.maximum);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, c.value);
    }
  }
}

}  // namespace
