/*
 * Checks how named fields of a fedata record are read and written as text. A test either sets a
 * value by name and looks at the stored bytes, or pokes bytes into the record and looks at what
 * Get and the typed accessors make of them. Both routes meet in the fixture's record: record.raw
 * holds the fixed block with its numbers, flags and codes, and record.texts holds the free texts.
 * Refused values are compared by their full error message, and each such check also proves that
 * the record stayed as it was. Later parts cover Latin-1 conversion, a full write-back of
 * everything Get shows, and indexes outside their range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "fedata/fedata.hpp"
#include "fedata/fields_internal.hpp"
#include "fedata/layout.hpp"

namespace {

// Byte positions in record.raw, spelled out as literals. If the library moves a field, these tests
// fail even when its Get and Set still agree with each other.
constexpr std::size_t kCarIdAt = 274;
constexpr std::size_t kSerialAt = 798;
constexpr std::size_t kFlagsAt = 890;
constexpr std::size_t kRoofFlagsAt = 891;
constexpr std::size_t kClassAt = 898;
constexpr std::size_t kEngineAt = 955;

// The order matters: the index in this list is the category number that compareOffset, ratingField
// and Rating use.
const std::vector<std::string> kCategories = {"acceleration", "top_speed", "handling", "braking",
                                              "overall"};

// The message text of a plain value: in double quotes, nothing to escape.
std::string inQuotes(std::string_view value) {
  return "\"" + std::string(value) + "\"";
}

// GoogleTest builds a new fixture object for every TEST_F, so a test starts from fedata::New().
// Within one test the changes pile up, which is why loops that depend on the old byte reset it
// first.
class FedataFields : public testing::Test {
 protected:
  fedata::File record = fedata::New();

  void set(std::string_view name, std::string_view value) {
    const auto status = record.Set(name, value);
    // A failed ASSERT returns from this helper only, not from the test that called it. The checks
    // after a refused set therefore still run, against the old contents.
    ASSERT_TRUE(status) << status.error().message;
  }

  std::string get(std::string_view name) const {
    const auto value = record.Get(name);
    // An error comes back as ordinary text with a prefix, so one string comparison covers both
    // outcomes and a failure prints the reason.
    if (!value) return "error: " + value.error().message;
    return *value;
  }

  // The message of a Set that must fail; a failed Set leaves the record as it was.
  std::string setError(std::string_view name, std::string_view value) {
    const fedata::File before = record;
    const auto status = record.Set(name, value);
    EXPECT_EQ(record.raw, before.raw);
    EXPECT_EQ(record.texts, before.texts);
    // An unexpected success yields a word that matches none of the expected messages, so the
    // comparison in the caller fails.
    return status ? "accepted" : status.error().message;
  }

  std::uint16_t le16At(std::size_t at) const {
    // Low byte first: 0x34 followed by 0x12 gives 0x1234. The shift works on int, hence the cast
    // back to 16 bits.
    return static_cast<std::uint16_t>(record.raw[at] | (record.raw[at + 1] << 8));
  }

  std::int32_t le32At(std::size_t at) const {
    std::uint32_t value = 0;
    // The test i-- > 0 lets the body see 3, 2, 1, 0 without a wrapped unsigned index. Starting at
    // the highest byte, FB FF FF FF builds up to 0xFFFFFFFB, which the final cast turns into -5.
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | record.raw[at + i];
    return static_cast<std::int32_t>(value);
  }

  // Writes the bytes directly and so bypasses Set and its checks. The value becomes unsigned
  // before the shift, so a negative number is split by its bit pattern: -1 gives four bytes of
  // 0xFF.
  void putLe32(std::size_t at, std::int32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      record.raw[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
  }
};

// Names must match exactly in case and without surrounding blanks, although many values are
// trimmed. When several fields are equally close, as _1, _2 and _3 are to rating_overall_4, the
// message offers the first. serialnumber gets no suggestion even though serial_number is an
// accepted name.
TEST_F(FedataFields, UnknownNamesAreRefusedByGetAndSet) {
  // Each name with the closest field that the message offers, if one is close.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Serial", "serial"},
      {"rating_overall_4", "rating_overall_1"},
      {"rating_overall_0", "rating_overall_1"},
      {"", ""},
      {" serial", "serial"},
      {"serial ", "serial"},
      {"CAR_NAME", "car_name"},
      {"rating_", ""},
      {"rating_Overall", "rating_overall"},
      {"upgrade_4_price", "upgrade_1_price"},
      {"upgrade_0_price", "upgrade_1_price"},
      {"serialnumber", ""},
  };
  for (const auto& [name, closest] : names) {
    SCOPED_TRACE(name);
    const std::string message = "unknown field " + inQuotes(name) + "; run trakker fedata fields" +
                                (closest.empty() ? "" : "; did you mean " + closest + "?");
    EXPECT_EQ(get(name), "error: " + message);
    EXPECT_EQ(setError(name, "1"), message);
  }
  // The name is escaped inside the message, so a quote or line break in it can't break up the
  // error line.
  EXPECT_EQ(setError("a\"b\n", "1"), "unknown field \"a\\\"b\\n\"; run trakker fedata fields");
}

// Most fields start as the meaning of a zero code, such as AAA, solid or front. Upgradable starts
// as yes because its stored bit is inverted: a clear bit means yes.
TEST_F(FedataFields, NewRecordReadsAsZeroMeanings) {
  std::map<std::string, std::string> expected = {
      {"car_id", ""},
      {"serial", "0"},
      {"serial_number", "0"},
      {"class", "AAA"},
      {"car_class", "AAA"},
      {"police", "no"},
      {"bonus", "no"},
      {"upgradable", "yes"},
      {"dlc", "no"},
      {"roof", "solid"},
      {"engine_location", "front"},
      {"price", "0"},
      {"upgrade_1_price", "0"},
      {"upgrade_2_price", "0"},
      {"upgrade_3_price", "0"},
  };
  // Completes the table from the library's own list. A rating must read 0, and a field not named
  // above is taken for a text and must be empty, so a new field with another default needs its own
  // entry above.
  for (const std::string& name : fedata::AllFields()) {
    if (name.starts_with("rating_")) expected[name] = "0";
    if (!expected.contains(name)) expected[name] = "";  // texts
  }
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(get(name), value);
  }
}

// Two names lead to the same two bytes, so a value written through one must be readable through
// both.
TEST_F(FedataFields, SerialTakesUnsignedSixteenBitIntegers) {
  struct Case {
    std::string value;
    std::uint16_t serial;
  };
  // A prefix selects base 16, 8 or 2 in either case, and a bare leading zero also means octal, so
  // 010 is 8. Single underscores may stand between digits or right after the prefix, and outer
  // blanks are ignored.
  const std::vector<Case> accepted = {
      {"0x10", 16}, {"010", 8},   {"65535", 65535}, {"0", 0},       {" 12\t", 12}, {"1_000", 1000},
      {"0b101", 5}, {"0o17", 15}, {"0X1F", 31},     {"0x_ff", 255}, {"0B11", 3},   {"0O7", 7},
  };
  for (const std::string name : {"serial", "serial_number"}) {
    for (const Case& c : accepted) {
      SCOPED_TRACE(name + " " + c.value);
      set(name, c.value);
      EXPECT_EQ(le16At(kSerialAt), c.serial);
      EXPECT_EQ(record.Serial(), c.serial);
      EXPECT_EQ(get("serial"), std::to_string(c.serial));
      EXPECT_EQ(get("serial_number"), std::to_string(c.serial));
    }
  }

  // These fail as syntax, not as range. 08 has a digit that octal lacks, and an unsigned field
  // takes no plus sign. -0 is refused here too, while -1 counts as an integer that lies out of
  // range.
  const std::vector<std::string> refused = {"+1", "",    "  ",  "abc", "1__0", "_1",  "1_",
                                            "0x", "12a", "1 2", "0b2", "08",   "1.0", "-0"};
  // Integers outside the range, shown trimmed.
  const std::vector<std::string> outside = {"65536", "-1", " 0x1_0000 ", "99999999999999999999999",
                                            "-99999999999999999999999"};
  for (const std::string name : {"serial", "serial_number"}) {
    for (const std::string& value : refused) {
      SCOPED_TRACE(name + " " + value);
      // A syntax error quotes the value exactly as given, blanks included, and names the field by
      // the name the caller used.
      EXPECT_EQ(setError(name, value),
                "field " + name + " expects an integer, got " + inQuotes(value));
    }
    for (const std::string& value : outside) {
      SCOPED_TRACE(name + " " + value);
      // A range error shows the number trimmed and without quotes. It must also appear for numbers
      // too long for any machine integer, so overflow while parsing may not turn into a syntax
      // error or a wrapped value.
      EXPECT_EQ(setError(name, value), "field " + name + " takes 0 to 65535, got " +
                                           std::string(common::trimSpace(value)));
    }
  }
  EXPECT_EQ(setError("serial", "\"\n"), "field serial expects an integer, got \"\\\"\\n\"");
}

// Unlike the unsigned fields, prices accept a leading plus, also before a prefix. Hex is read as a
// number, not as a bit pattern: 0x80000000 means 2147483648 and is refused instead of becoming
// negative.
TEST_F(FedataFields, PricesAreSignedThirtyTwoBitIntegers) {
  const std::vector<std::pair<std::string, std::size_t>> prices = {
      {"price", 926}, {"upgrade_1_price", 930}, {"upgrade_2_price", 934}, {"upgrade_3_price", 938}};
  struct Case {
    std::string value;
    std::int32_t price;
  };
  const std::vector<Case> accepted = {
      {"-5", -5},
      {"0x7FFFFFFF", 2147483647},
      {"-2147483648", -2147483648},
      {"+7", 7},
      {"-0x10", -16},
      {" -1_000 ", -1000},
      {"017", 15},
  };
  const std::vector<std::string> refused = {"--1", "+-1", "- 1", "1.5", "1e3", ""};
  const std::vector<std::string> outside = {"2147483648", "-2147483649", "0x80000000",
                                            " +0x80000000 "};
  // The position in the table doubles as the price level: entry 0 is the base price, entries 1 to
  // 3 are the upgrades. Reordering the table would break the accessor check below.
  for (std::size_t level = 0; level < prices.size(); ++level) {
    const auto& [name, offset] = prices[level];
    for (const Case& c : accepted) {
      SCOPED_TRACE(name + " " + c.value);
      set(name, c.value);
      EXPECT_EQ(le32At(offset), c.price);
      EXPECT_EQ(get(name), std::to_string(c.price));
      const int priceLevel = static_cast<int>(level);
      EXPECT_EQ(level == 0 ? record.BasePrice() : record.UpgradePrice(priceLevel), c.price);
    }
    for (const std::string& value : refused) {
      SCOPED_TRACE(name + " " + value);
      EXPECT_EQ(setError(name, value),
                "field " + name + " expects an integer, got " + inQuotes(value));
    }
    for (const std::string& value : outside) {
      SCOPED_TRACE(name + " " + value);
      EXPECT_EQ(setError(name, value), "field " + name + " takes -2147483648 to 2147483647, got " +
                                           std::string(common::trimSpace(value)));
    }
  }
}

// The four prices lie back to back, four bytes each, from 926 up to 941. All are written before
// the first is read, so a write that spills into its neighbour shows up as a changed value.
TEST_F(FedataFields, PricesDoNotOverlap) {
  set("price", "-1");
  set("upgrade_1_price", "100");
  set("upgrade_2_price", "0x01020304");
  set("upgrade_3_price", "-2147483648");
  EXPECT_EQ(get("price"), "-1");
  EXPECT_EQ(get("upgrade_1_price"), "100");
  EXPECT_EQ(get("upgrade_2_price"), "16909060");
  EXPECT_EQ(get("upgrade_3_price"), "-2147483648");
  EXPECT_EQ(record.raw[925], 0);  // between the ratings and the base price
  EXPECT_EQ(record.raw[942], 0);
}

// A rating sits at 905 + 4 * category + level. For top_speed_2 that is 905 + 4 + 2 = 911. The
// value 10 * category + level + 1 differs for every pair, here 13, so a mixed-up position can't go
// unnoticed.
TEST_F(FedataFields, EachRatingIsOneByteAtItsCategoryAndLevel) {
  // The index is the level; level 0 is the name without a suffix.
  const std::vector<std::string> suffixes = {"", "_1", "_2", "_3"};
  for (int category = 0; category < 5; ++category) {
    for (int level = 0; level < 4; ++level) {
      const auto c = static_cast<std::size_t>(category);
      const auto l = static_cast<std::size_t>(level);
      const std::string name = "rating_" + kCategories[c] + suffixes[l];
      const std::string value = std::to_string(10 * category + level + 1);
      SCOPED_TRACE(name);
      set(name, value);
      EXPECT_EQ(record.raw[905 + 4 * c + l], 10 * category + level + 1);
      EXPECT_EQ(fedata::compareOffset(category, level), 905u + 4 * c + l);
    }
  }
  // Read back only after all were written, so that an overlap shows.
  for (int category = 0; category < 5; ++category) {
    for (int level = 0; level < 4; ++level) {
      const std::string name = "rating_" + kCategories[static_cast<std::size_t>(category)] +
                               suffixes[static_cast<std::size_t>(level)];
      SCOPED_TRACE(name);
      EXPECT_EQ(get(name), std::to_string(10 * category + level + 1));
      EXPECT_EQ(record.Rating(category, level), 10 * category + level + 1);
    }
  }
  EXPECT_EQ(record.raw[911], 13);  // rating_top_speed_2
  // Neighbours of the block must stay untouched. Nothing in this test stores a 10, so the one in
  // byte 904 comes from the new record.
  EXPECT_EQ(record.raw[904], 10);
  EXPECT_EQ(record.raw[925], 0);
}

// The last rating, category 4 at level 3, lies at 905 + 16 + 3 = 924. The number rules are those
// of the serial with a smaller range, so +1 is a syntax error and -1 a range error.
TEST_F(FedataFields, RatingsTakeUnsignedBytes) {
  set("rating_overall_3", "255");
  EXPECT_EQ(record.raw[924], 255);
  set("rating_overall_3", "0xff");
  EXPECT_EQ(record.raw[924], 255);
  for (const std::string value : {"+1", "high"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(setError("rating_overall_3", value),
              "field rating_overall_3 expects an integer, got " + inQuotes(value));
  }
  for (const std::string value : {"256", "-1", "0x100"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(setError("rating_overall_3", value),
              "field rating_overall_3 takes 0 to 255, got " + value);
  }
}

// Level 0 has only the bare name, so a _0 suffix is no second spelling for it. A suffix must be
// one digit from 1 to 3 with nothing after it.
TEST_F(FedataFields, RatingNamesAreRecognisedExactly) {
  struct Case {
    std::string name;
    int category;
    int level;
  };
  const std::vector<Case> known = {{"rating_acceleration", 0, 0},
                                   {"rating_top_speed_2", 1, 2},
                                   {"rating_handling_1", 2, 1},
                                   {"rating_braking_3", 3, 3},
                                   {"rating_overall", 4, 0}};
  for (const Case& c : known) {
    SCOPED_TRACE(c.name);
    const auto rating = fedata::ratingField(c.name);
    // The result is dereferenced next, so an empty one has to end the test here.
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->category, c.category);
    EXPECT_EQ(rating->level, c.level);
  }
  for (const std::string name :
       {"rating_", "rating_top", "rating_top_speed_", "rating_speed_1", "rating_overall_0",
        "rating_overall_4", "rating_overall_12", "rating_Overall", "xrating_overall",
        "rating_overall_1 ", "acceleration"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fedata::ratingField(name));
  }
}

// Words ignore case and outer blanks, and plain integers reach only the four named codes. Any
// other byte must be written in the unknown (0x..) form that Get prints. That keeps a typo such as
// 4 from being stored while an unnamed code can still be written back.
TEST_F(FedataFields, ClassTakesWordsUnknownCodesAndSmallIntegers) {
  struct Case {
    std::string value;
    std::uint8_t code;
  };
  // In the unknown form the value is limited, not the digit count: 0x0ff is accepted as 255, while
  // 0x100 is refused.
  const std::vector<Case> accepted = {
      {"AAA", 0},
      {"aa", 1},
      {" aa ", 1},
      {"A", 2},
      {"b", 3},
      {"0", 0},
      {"3", 3},
      {"0x3", 3},
      {"unknown (0x07)", 7},
      {"UNKNOWN (0X07)", 7},
      {" Unknown (0x0ff) ", 255},
      {"unknown (0xAb)", 0xAB},
      {"unknown (0x0)", 0},
      {"un\xE2\x84\xAAnown (0x07)", 7},  // KELVIN SIGN folds to k
  };
  for (const std::string name : {"class", "car_class"}) {
    for (const Case& c : accepted) {
      SCOPED_TRACE(name + " " + c.value);
      set(name, c.value);
      EXPECT_EQ(record.raw[kClassAt], c.code);
      EXPECT_EQ(record.CarClass(), c.code);
    }
  }

  // The unknown form is stricter than a plain integer: exactly one blank before the bracket, a 0x
  // prefix, and hex digits only, without sign or underscore.
  const std::vector<std::string> refused = {"4",
                                            "-1",
                                            "+1",
                                            "AAAA",
                                            "C",
                                            "A A",
                                            "unknown (0x100)",
                                            "unknown (0x)",
                                            "unknown (0x-1)",
                                            "unknown (07)",
                                            "unknown(0x07)",
                                            "unknown (0x_7)",
                                            "unknown (0x07",
                                            "unknown (0x07) x",
                                            "unknown (0x+7)",
                                            "unknown  (0x07)",
                                            ""};
  for (const std::string name : {"class", "car_class"}) {
    for (const std::string& value : refused) {
      SCOPED_TRACE(name + " " + value);
      // The message says class even when the value was set through car_class, unlike the serial,
      // whose message repeats the name used.
      EXPECT_EQ(setError(name, value),
                "field class expects AAA, AA, A, B or 0..3, got " + inQuotes(value));
    }
  }
}

// A code without a word is shown as two upper-case hex digits, so 4 becomes 0x04.
TEST_F(FedataFields, ClassShowsItsWordOrTheUnknownCode) {
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0, "AAA"}, {1, "AA"}, {2, "A"}, {3, "B"}, {4, "unknown (0x04)"}, {0xAB, "unknown (0xAB)"}};
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(text);
    record.raw[kClassAt] = code;
    EXPECT_EQ(get("class"), text);
    EXPECT_EQ(get("car_class"), text);
    EXPECT_EQ(record.ClassName(), text);
    EXPECT_EQ(fedata::ClassName(code), text);
  }
}

// Police lives in the high four bits of byte 890, and all four low bits must survive a write.
// Setting ferrari over 0xFE gives 0x0E | 0xA0 = 0xAE. A raw number loses its own low bits first,
// so 0x35 contributes just 0x30.
TEST_F(FedataFields, PoliceStoresTheNibbleAndKeepsOnlyTheBonusBit) {
  struct Case {
    std::string value;
    std::uint8_t nibble;
  };
  const std::vector<Case> accepted = {
      {"0", 0x00},
      {"no", 0x00},
      {"OFF", 0x00},
      {"false", 0x00},
      {"1", 0x10},
      {"Yes", 0x10},
      {"on", 0x10},
      {"true", 0x10},
      {" police ", 0x10},
      {"mercedes", 0x20},
      {"NO_MERCEDES", 0x20},
      {"no (mercedes)", 0x20},
      {"ferrari", 0xA0},
      {"no_ferrari", 0xA0},
      {"No (Ferrari)", 0xA0},
      {"0x35", 0x30},
      {"unknown (0x35)", 0x30},
      {"255", 0xF0},
      {"01", 0x00},  // an integer 1, not the word: the low bits are dropped
      {"0x10", 0x10},
      {"160", 0xA0},
  };
  // One start has the low bits set and the high ones clear; the other has the high bits set and
  // the bonus bit clear. Together they show both leftover police bits and a damaged bonus bit.
  for (const std::uint8_t start : {std::uint8_t{0x0F}, std::uint8_t{0xFE}}) {
    for (const Case& c : accepted) {
      SCOPED_TRACE(testing::Message() << c.value << " over 0x" << std::hex << int{start});
      record.raw[kFlagsAt] = start;
      set("police", c.value);
      EXPECT_EQ(record.raw[kFlagsAt], (start & 0x0F) | c.nibble);
      EXPECT_EQ(record.PoliceFlag(), c.nibble);
    }
  }

  // There is no separate range message here: 256 and -1 get the same text as an unknown word.
  for (const std::string value : {"256", "-1", "maybe", "unknown (0x100)", "no(ferrari)", ""}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(setError("police", value),
              "field police expects yes, no, no_mercedes, no_ferrari or a raw flag, got " +
                  inQuotes(value));
  }
}

// Names depend on the high four bits alone, so 0x11 still reads yes and 0x01 reads no. PoliceFlag
// keeps the difference that the name hides: 0x30 reads no, but the flag is 0x30.
TEST_F(FedataFields, PoliceShowsOnlyTheNamedNibbles) {
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0x00, "no"},           {0x10, "yes"}, {0x11, "yes"}, {0x2F, "no (mercedes)"},
      {0xA0, "no (ferrari)"}, {0x30, "no"},  {0xF0, "no"},  {0x01, "no"}};
  for (const auto& [flags, text] : cases) {
    SCOPED_TRACE(text);
    record.raw[kFlagsAt] = flags;
    EXPECT_EQ(get("police"), text);
    EXPECT_EQ(record.PoliceName(), text);
    EXPECT_EQ(record.PoliceFlag(), flags & 0xF0);
  }

  // A nibble without a name reads as "no", and writing that back clears it.
  record.raw[kFlagsAt] = 0x30;
  set("police", get("police"));
  EXPECT_EQ(record.raw[kFlagsAt], 0x00);
}

TEST_F(FedataFields, BooleanFieldsSetTheirOwnBit) {
  struct Flag {
    std::string name;
    std::size_t offset;
    std::uint8_t mask;
    // True when a set bit means no, as for upgradable.
    bool inverted;
  };
  const std::vector<Flag> flags = {{"bonus", kFlagsAt, 0x01, false},
                                   {"dlc", kRoofFlagsAt, 0x04, false},
                                   {"upgradable", kRoofFlagsAt, 0x40, true}};
  const std::vector<std::pair<std::string, bool>> spellings = {
      {"1", true},  {"yes", true}, {"YES", true},  {" on ", true},    {"True", true},
      {"0", false}, {"no", false}, {"Off", false}, {"FALSE\n", false}};
  for (const Flag& flag : flags) {
    // Starting from all bits clear and from all bits set proves that the other seven bits are left
    // alone in both directions.
    for (const std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
      for (const auto& [value, enabled] : spellings) {
        SCOPED_TRACE(flag.name + " " + value + (start ? " over 0xFF" : " over 0x00"));
        record.raw[flag.offset] = start;
        set(flag.name, value);
        // Yes on an inverted flag clears the bit. For upgradable over 0xFF, enabled and inverted
        // are both true, so bitSet is false and 0xFF & ~0x40 leaves 0xBF.
        const bool bitSet = enabled != flag.inverted;
        const int expected = bitSet ? (start | flag.mask) : (start & ~flag.mask);
        EXPECT_EQ(record.raw[flag.offset], expected);
        EXPECT_EQ(get(flag.name), enabled ? "yes" : "no");
      }
    }
    // Only the exact digits 1 and 0 count as yes and no. Other spellings of the same number, such
    // as 01 or 0x1, are refused, and so is police, which means yes only for the police field.
    for (const std::string value : {"2", "y", "", "0x1", "yess", "01", "enabled", "police"}) {
      SCOPED_TRACE(flag.name + " " + value);
      EXPECT_EQ(setError(flag.name, value),
                "field " + flag.name + " expects yes or no, got " + inQuotes(value));
    }
  }
}

TEST_F(FedataFields, BooleanAccessorsReadTheirBits) {
  record.raw[kFlagsAt] = 0x01;
  record.raw[kRoofFlagsAt] = 0x00;
  EXPECT_TRUE(record.Bonus());
  EXPECT_FALSE(record.DLC());
  EXPECT_TRUE(record.Upgradable());
  record.raw[kFlagsAt] = 0xFE;
  // 0x44 sets the dlc bit 0x04 and the inverted bit 0x40 together, so the car is dlc and not
  // upgradable.
  record.raw[kRoofFlagsAt] = 0x44;
  EXPECT_FALSE(record.Bonus());
  EXPECT_TRUE(record.DLC());
  EXPECT_FALSE(record.Upgradable());
  EXPECT_EQ(get("upgradable"), "no");
}

// The roof has two bits of a byte it shares with dlc and upgradable. Code 3 fits but has no word,
// so it needs the unknown form; a plain 3 is refused. Larger codes are refused instead of being
// cut down to two bits, unlike raw police flags.
TEST_F(FedataFields, RoofTakesWordsAndCodesThatFitTwoBits) {
  struct Case {
    std::string value;
    std::uint8_t roof;
  };
  const std::vector<Case> accepted = {
      {"solid", 0},
      {"Solid Roof", 0},
      {"SOLID_ROOF", 0},
      {"convertible", 1},
      {"no roof", 2},
      {"No_Roof", 2},
      {"None", 2},
      {"0", 0},
      {"1", 1},
      {"2", 2},
      {"0x2", 2},
      {"unknown (0x03)", 3},
      {"unknown (0x00)", 0},
      {" unknown (0x2)", 2},
  };
  for (const std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    for (const Case& c : accepted) {
      SCOPED_TRACE(c.value + (start ? " over 0xFF" : " over 0x00"));
      record.raw[kRoofFlagsAt] = start;
      set("roof", c.value);
      // The upper six bits must survive: no roof over 0xFF gives 0xFC | 2 = 0xFE.
      EXPECT_EQ(record.raw[kRoofFlagsAt], (start & 0xFC) | c.roof);
      EXPECT_EQ(record.Roof(), c.roof);
    }
  }

  // Starts from a byte with roof, dlc and upgradable bits set, so a refused value that still
  // cleared something would be caught by setError.
  record.raw[kRoofFlagsAt] = 0x45;
  for (const std::string value : {"3", "unknown (0x07)", "unknown (0x04)", "unknown (0xFF)",
                                  "unknown (0x100)", "open", "-1", "solid  roof", ""}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(setError("roof", value),
              "field roof expects solid, convertible, no_roof or 0..2, got " + inQuotes(value));
  }
}

// The other six bits must not influence the name: 0xFC reads solid, and 0x46 reads no roof because
// its two low bits are 2.
TEST_F(FedataFields, RoofShowsTheTwoRoofBits) {
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0xFC, "solid"}, {0x01, "convertible"}, {0x46, "no roof"}, {0x03, "unknown (0x03)"}};
  for (const auto& [flags, text] : cases) {
    SCOPED_TRACE(text);
    record.raw[kRoofFlagsAt] = flags;
    EXPECT_EQ(get("roof"), text);
    EXPECT_EQ(record.RoofName(), text);
    EXPECT_EQ(record.Roof(), flags & 0x03);
  }
}

// Follows the rules of the class field with codes 0 to 2, but has a whole byte to itself. Middle
// is accepted as a second spelling and reads back as mid.
TEST_F(FedataFields, EngineLocationTakesWordsUnknownCodesAndSmallIntegers) {
  struct Case {
    std::string value;
    std::uint8_t code;
  };
  const std::vector<Case> accepted = {{"front", 0},
                                      {"MID", 1},
                                      {"middle", 1},
                                      {"Rear", 2},
                                      {"0", 0},
                                      {"2", 2},
                                      {"0b10", 2},
                                      {"unknown (0x05)", 5},
                                      {"unknown (0xff)", 255}};
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.value);
    set("engine_location", c.value);
    EXPECT_EQ(record.raw[kEngineAt], c.code);
    EXPECT_EQ(record.EngineLocation(), c.code);
  }
  for (const std::string value : {"3", "back", "unknown (0x100)", "-0", "front mid"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(setError("engine_location", value),
              "field engine_location expects front, mid, rear or 0..2, got " + inQuotes(value));
  }

  const std::vector<std::pair<std::uint8_t, std::string>> shown = {
      {0, "front"}, {1, "mid"}, {2, "rear"}, {5, "unknown (0x05)"}, {255, "unknown (0xFF)"}};
  for (const auto& [code, text] : shown) {
    SCOPED_TRACE(text);
    record.raw[kEngineAt] = code;
    EXPECT_EQ(get("engine_location"), text);
    EXPECT_EQ(record.EngineLocationName(), text);
  }
}

// The UTF-8 value becomes one Latin-1 byte per character, and a character outside Latin-1 becomes
// a question mark. The limit counts characters, not UTF-8 bytes: four umlauts take eight bytes as
// input and still fit.
TEST_F(FedataFields, CarIdIsWrittenAsFourLatin1BytesPaddedWithNul) {
  struct Case {
    std::string value;
    std::string bytes;
    std::string shown;
  };
  // Strings with NUL bytes need an explicit length, or they would end at the first NUL. The
  // literals are split after a hex escape because a following b would be read as another hex
  // digit.
  const std::vector<Case> cases = {
      {"AB", std::string("AB\0\0", 4), "AB"},
      {"\xC3\x84"
       "b",
       std::string("\xC4"
                   "b\0\0",
                   4),
       "\xC3\x84"
       "b"},                                             // Äb
      {"\xE2\x82\xAC", std::string("?\0\0\0", 4), "?"},  // €
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F", "\xC4\xD6\xDC\xDF", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"},
      {"ABCD", "ABCD", "ABCD"},
      {"AB ", std::string("AB \0", 4), "AB"},  // stored untrimmed, shown without the blank
      {" A", std::string(" A\0\0", 4), " A"},
      {"", std::string(4, '\0'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    for (std::size_t i = 0; i < 4; ++i) record.raw[kCarIdAt + i] = 'W';  // old bytes must go
    set("car_id", c.value);
    EXPECT_EQ(std::string(record.raw.begin() + kCarIdAt, record.raw.begin() + kCarIdAt + 4),
              c.bytes);
    EXPECT_EQ(get("car_id"), c.shown);
    EXPECT_EQ(record.CarID(), c.shown);
    // The byte after the id must stay as it was, even when the id uses all four places.
    EXPECT_EQ(record.raw[kCarIdAt + 4], 0);
  }

  EXPECT_EQ(setError("car_id", "ABCDE"), "field car_id holds at most 4 characters, got \"ABCDE\"");
  EXPECT_EQ(setError("car_id", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"),
            "field car_id holds at most 4 characters, got \"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
            "\xE2\x82\xAC\xE2\x82\xAC\"");
  // A NUL is refused although the value would fit, since NUL serves as padding.
  EXPECT_EQ(setError("car_id", std::string("A\0", 2)), "field car_id must not contain a NUL byte");
}

// Trailing NULs and blanks are dropped in any mixture, while leading blanks and a NUL between
// characters stay visible.
TEST_F(FedataFields, CarIdHidesTrailingNulAndBlanksOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string("AB \0", 4), "AB"},
      {std::string("AB\0 ", 4), "AB"},
      {std::string(4, '\0'), ""},
      {"    ", ""},
      {std::string("A\0B\0", 4), std::string("A\0B", 3)},
      {" A  ", " A"},
      {"\xE9\xE9\xE9\xE9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
  };
  for (const auto& [bytes, shown] : cases) {
    SCOPED_TRACE(shown);
    // Copies as many bytes as the string holds, so every entry in the table has to be exactly four
    // bytes long.
    std::copy(bytes.begin(), bytes.end(), record.raw.begin() + kCarIdAt);
    EXPECT_EQ(get("car_id"), shown);
  }
}

// All texts are written before any is read, so two fields sharing an index would show. Texts are
// stored untrimmed, may be empty, and take 100000 characters without being cut.
TEST_F(FedataFields, TextFieldsHoldAnyValueWithoutNul) {
  for (const fedata::TextField& field : fedata::textFields) {
    set(field.Name, "value of " + std::string(field.Name));
  }
  for (const fedata::TextField& field : fedata::textFields) {
    SCOPED_TRACE(field.Name);
    const std::string expected = "value of " + std::string(field.Name);
    EXPECT_EQ(record.texts[static_cast<std::size_t>(field.Index)], expected);
    EXPECT_EQ(record.Text(field.Index), expected);
    EXPECT_EQ(get(field.Name), expected);
  }
  EXPECT_EQ(record.Manufacturer(), "value of manufacturer");
  EXPECT_EQ(record.CarName(), "value of car_name");
  EXPECT_EQ(record.PriceText(), "value of price_text");

  set("status", "  padded\t");
  EXPECT_EQ(get("status"), "  padded\t");
  const std::string longText(100000, 'x');
  set("history_8", longText);
  EXPECT_EQ(get("history_8"), longText);
  set("model", "");
  EXPECT_EQ(get("model"), "");

  EXPECT_EQ(setError("car_name", std::string("a\0b", 3)),
            "field car_name must not contain a NUL byte");
  EXPECT_EQ(setError("color_10", std::string(1, '\0')),
            "field color_10 must not contain a NUL byte");
}

// In memory a text keeps its full UTF-8 form; the conversion to Latin-1 happens on the way through
// Bytes and Parse. After that é is unchanged, but the euro sign has become a question mark.
TEST_F(FedataFields, TextsOutsideLatin1SurviveUntilSerialised) {
  set("car_name", "\xC3\xA9");   // é
  set("model", "\xE2\x82\xAC");  // €
  EXPECT_EQ(get("car_name"), "\xC3\xA9");
  EXPECT_EQ(get("model"), "\xE2\x82\xAC");

  const auto reread = fedata::Parse(record.Bytes());
  ASSERT_TRUE(reread) << reread.error().message;
  EXPECT_EQ(reread->Get("car_name").value_or("error"), "\xC3\xA9");
  EXPECT_EQ(reread->Get("model").value_or("error"), "?");
}

// Whatever Get prints must be accepted by Set and give the same bytes. The bytes are poked in
// directly to include unnamed class and engine codes. The police bits need a named value, here
// 0xA0, because an unnamed one reads as no and would be cleared.
TEST_F(FedataFields, WritingBackWhatGetShowsChangesNothing) {
  const std::string id = "Z9\xE9";
  std::copy(id.begin(), id.end(), record.raw.begin() + kCarIdAt);
  record.raw[kSerialAt] = 0x92, record.raw[kSerialAt + 1] = 0x10;
  record.raw[kClassAt] = 0x07;
  record.raw[kFlagsAt] = 0xA1;
  // 0xC6 combines no roof, dlc and not upgradable with bit 0x80, which belongs to none of the
  // three and must survive their writes.
  record.raw[kRoofFlagsAt] = 0xC6;
  record.raw[kEngineAt] = 0x05;
  putLe32(926, -123456);
  putLe32(930, 2147483647);
  // The smallest 32-bit value is written as a subtraction because 2147483648 itself does not fit
  // an int.
  putLe32(934, -2147483647 - 1);
  putLe32(938, 42);
  // The cast keeps the low byte, so 905 * 37 = 33485 is stored as 205. The factor is odd, so the
  // twenty ratings all differ.
  for (std::size_t i = 905; i < 925; ++i) record.raw[i] = static_cast<std::uint8_t>(i * 37);
  // The leading blank and the accented letter would expose any trimming or conversion on the way.
  for (std::size_t i = 0; i < 41; ++i) record.texts[i] = " text \xC3\xA9 " + std::to_string(i);

  std::vector<std::string> names = fedata::AllFields();
  names.push_back("serial_number");
  names.push_back("car_class");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A fresh copy for each name ties a difference to the field that caused it.
    const fedata::File before = record;
    set(name, get(name));
    EXPECT_EQ(record.raw, before.raw);
    EXPECT_EQ(record.texts, before.texts);
  }
}

// Puts known bytes in place without Set, so the accessors are tested on their own. Shared bytes
// carry several answers: 0x11 is police yes plus bonus, and 0x05 is roof 1 plus dlc, with the
// inverted upgradable bit clear.
TEST_F(FedataFields, AccessorsReadTheFixedBlock) {
  std::copy_n("V8\0\0", 4, record.raw.begin() + kCarIdAt);
  record.raw[kSerialAt] = 0x34, record.raw[kSerialAt + 1] = 0x12;
  record.raw[kClassAt] = 2;
  record.raw[kFlagsAt] = 0x11;
  record.raw[kRoofFlagsAt] = 0x05;
  record.raw[kEngineAt] = 1;
  putLe32(926, -1);
  putLe32(930, 1000);
  putLe32(934, 2000);
  putLe32(938, 3000);
  record.raw[905] = 7;
  record.raw[924] = 99;
  record.texts[0] = "Maker";
  // No accessor below returns this text; it would show up if Manufacturer or CarName read the slot
  // next to its own.
  record.texts[1] = "Model";
  record.texts[2] = "Name";
  record.texts[3] = "$1";

  EXPECT_EQ(record.CarID(), "V8");
  EXPECT_EQ(record.Serial(), 0x1234);
  EXPECT_EQ(record.CarClass(), 2);
  EXPECT_EQ(record.ClassName(), "A");
  EXPECT_EQ(record.PoliceFlag(), 0x10);
  EXPECT_EQ(record.PoliceName(), "yes");
  EXPECT_TRUE(record.Bonus());
  EXPECT_TRUE(record.DLC());
  EXPECT_TRUE(record.Upgradable());
  EXPECT_EQ(record.Roof(), 1);
  EXPECT_EQ(record.RoofName(), "convertible");
  EXPECT_EQ(record.EngineLocation(), 1);
  EXPECT_EQ(record.EngineLocationName(), "mid");
  EXPECT_EQ(record.BasePrice(), -1);
  EXPECT_EQ(record.UpgradePrice(1), 1000);
  EXPECT_EQ(record.UpgradePrice(2), 2000);
  EXPECT_EQ(record.UpgradePrice(3), 3000);
  EXPECT_EQ(record.Rating(0, 0), 7);
  EXPECT_EQ(record.Rating(4, 3), 99);
  EXPECT_EQ(record.Manufacturer(), "Maker");
  EXPECT_EQ(record.CarName(), "Name");
  EXPECT_EQ(record.PriceText(), "$1");
}

TEST_F(FedataFields, AccessorsOutsideTheirRangeReadZero) {
  // With every byte at 0xFF, a stray read would give 255 for a rating or -1 for a price, so a zero
  // can only come from the range check.
  record.raw.fill(0xFF);
  // Category and level need separate checks. The pair 0, 4 would give 905 + 4 = 909, which is
  // inside the block but belongs to category 1 at level 0.
  for (const auto& [category, level] : std::vector<std::pair<int, int>>{
           {5, 0}, {0, 4}, {-1, 0}, {0, -1}, {1000, 1000}, {-1000, 2}}) {
    SCOPED_TRACE(testing::Message() << category << "," << level);
    EXPECT_EQ(record.Rating(category, level), 0);
  }
  for (const int level : {-1, 4, 1000}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(record.UpgradePrice(level), 0);
  }
}

}  // namespace
