/*
 * These tests check how fedata records are parsed, written back and listed, and how their Latin-1
 * texts convert to and from UTF-8. Most cases build a record byte by byte: a fixed block that ends
 * in a text count, a table of 32-bit offsets, then NUL-terminated strings. Parse either yields a
 * record or an error whose exact message is compared. The writing tests go the other way, from a
 * record through Bytes(), which emits 41 offsets and 41 separate strings whatever the input table
 * looked like. Round trips join both directions, so a change to the layout on one side shows up as
 * a mismatch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fedata/fedata.hpp"

namespace {

using common::ByteVector;

// Size of the fixed block, which is also the smallest length Parse accepts and the position of the
// first table offset.
constexpr std::size_t kFixed = 960;
// The little-endian 16-bit text count fills the last two bytes of the fixed block, 958 and 959.
constexpr std::size_t kCountAt = 958;
// An offset past the end of every buffer built here. Parse reads such an entry as an empty text
// and does not fail.
constexpr std::uint32_t kNowhere = 0xFFFFFFFF;

// Overwrites in place, low byte first, so 300 is stored as 2C 01. The buffer must already reach at
// + 1, because indexing does not grow it.
void putLe16(ByteVector& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Overwrites four existing bytes, lowest first: 1124 becomes 64 04 00 00.
void putLe32(ByteVector& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Starts at the highest byte and shifts it up as the lower ones come in. Testing i before
// decrementing it lets the unsigned index stop cleanly after 0.
std::uint32_t getLe32(const ByteVector& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

// The view carries its own length, so a NUL inside the text is copied when the caller passes a
// std::string built with an explicit size. A bare literal ends at its first NUL.
void append(ByteVector& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

ByteVector bytesOf(std::string_view text) {
  return ByteVector(text.begin(), text.end());
}

// A fixed block with magic 4 and the given text count, followed by an offset
// table of `count` entries, all pointing nowhere.
ByteVector recordHead(std::uint16_t count) {
  // The count is widened before the multiplication. With 41 entries the head is 960 + 164 = 1124
  // bytes, which is where the first string lands.
  ByteVector bytes(kFixed + 4 * std::size_t{count}, 0);
  bytes[0] = 4;
  putLe16(bytes, kCountAt, count);
  // Left at zero, an entry would point at the magic byte and yield the text "\x04" instead of an
  // empty one.
  for (std::size_t i = 0; i < count; ++i) putLe32(bytes, kFixed + 4 * i, kNowhere);
  return bytes;
}

// A record whose offset table has one entry per string, each string stored
// once with its NUL in list order.
ByteVector recordWithTexts(const std::vector<std::string>& strings) {
  // The count field has 16 bits, so the list may hold at most 65535 strings.
  ByteVector bytes = recordHead(static_cast<std::uint16_t>(strings.size()));
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // The offset must be taken before the string is appended, while the buffer's size is still the
    // string's start. With ten strings the first offset is 960 + 40 = 1000.
    putLe32(bytes, kFixed + 4 * i, static_cast<std::uint32_t>(bytes.size()));
    append(bytes, strings[i]);
    bytes.push_back(0);
  }
  return bytes;
}

// Success gives the word "parsed", so one table column can hold accepted and refused outcomes
// alike.
std::string parseError(const ByteVector& bytes) {
  const auto record = fedata::Parse(bytes);
  return record ? std::string("parsed") : record.error().message;
}

TEST(FedataParse, RefusesShortBuffersAndBadMagicInThatOrder) {
  struct Case {
    std::size_t size;
    std::uint8_t magic;
    std::string message;
  };
  // The entry of 959 bytes with magic 5 breaks both rules and must report the size, which fixes
  // the order of the two checks. The 960-byte entries show that the magic is looked at as soon as
  // the fixed block is complete.
  const std::vector<Case> cases = {
      {0, 4, "fedata: file of 0 bytes is too small (need at least 960)"},
      {1, 4, "fedata: file of 1 bytes is too small (need at least 960)"},
      {959, 4, "fedata: file of 959 bytes is too small (need at least 960)"},
      {959, 5, "fedata: file of 959 bytes is too small (need at least 960)"},
      {960, 5, "fedata: bad magic 0x05, expected 0x04 (ZELK)"},
      {960, 0, "fedata: bad magic 0x00, expected 0x04 (ZELK)"},
      {2000, 0xAB, "fedata: bad magic 0xAB, expected 0x04 (ZELK)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " magic " << int{c.magic});
    ByteVector bytes(c.size, 0);
    // The zero-byte case has no first byte to set.
    if (!bytes.empty()) bytes[0] = c.magic;
    EXPECT_EQ(parseError(bytes), c.message);
  }
}

TEST(FedataParse, ChecksTheTextCountAgainstTheBuffer) {
  struct Case {
    std::uint16_t count;
    std::size_t size;
    std::string outcome;
  };
  // 4096 entries are the most allowed, and their table ends at byte 960 + 16384 = 17344; one byte
  // less is truncated. The count of 65535 in a 960-byte file is both too high and truncated, and
  // the count is what gets reported. Ten entries need 1000 bytes, so 999 fail.
  const std::vector<Case> cases = {
      {0, 960, "parsed"},
      {41, 960 + 4 * 41, "parsed"},
      {4096, 960 + 4 * 4096, "parsed"},
      {4096, 960 + 4 * 4096 - 1, "fedata: truncated string offset table (4096 entries)"},
      {4097, 960 + 4 * 4097, "fedata: implausible string entry count 4097"},
      {65535, 960, "fedata: implausible string entry count 65535"},
      {10, 960 + 39, "fedata: truncated string offset table (10 entries)"},
      {1, 960, "fedata: truncated string offset table (1 entries)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " size " << c.size);
    // Filling with 0xFF makes every table entry 0xFFFFFFFF, so the accepted cases depend on the
    // count and size alone and not on any text.
    ByteVector bytes(c.size, 0xFF);
    bytes[0] = 4;
    putLe16(bytes, kCountAt, c.count);
    EXPECT_EQ(parseError(bytes), c.outcome);
  }
}

TEST(FedataParse, MinimalRecordHasEmptyTextsAndKeepsTheFixedBlock) {
  ByteVector bytes = recordHead(0);
  // The loop leaves out the magic and the count, which must stay valid. Steps of 7 give
  // neighbouring bytes different values, so a shifted copy would be noticed.
  for (std::size_t i = 1; i < kCountAt; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);

  const auto record = fedata::Parse(bytes);
  ASSERT_TRUE(record) << record.error().message;
  EXPECT_TRUE(std::equal(record->raw.begin(), record->raw.end(), bytes.begin()));
  // The texts exist even with a count of 0; they are just empty.
  for (const std::string& text : record->texts) EXPECT_EQ(text, "");

  // The record owns its bytes: changing the input afterwards changes nothing.
  const auto before = record->raw;
  std::fill(bytes.begin(), bytes.end(), 0xEE);
  EXPECT_EQ(record->raw, before);
}

// A table shorter than 41 entries is valid: the texts it does not cover stay empty, and writing
// the record fills the table up to 41.
TEST(FedataParse, ReadsOnlyTheTextsTheCountCovers) {
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("text " + std::to_string(i));
  ByteVector bytes = recordWithTexts(ten);
  bytes.insert(bytes.end(), 30, 'x');  // trailing bytes no offset points at

  const auto record = fedata::Parse(bytes);
  ASSERT_TRUE(record) << record.error().message;
  for (std::size_t i = 0; i < 41; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(record->texts[i], i < 10 ? ten[i] : "");
  }
  // The output does not keep the count of 10 that was read. It has 41 entries, and each missing
  // text costs one NUL byte.
  const ByteVector out = record->Bytes();
  EXPECT_EQ(out[kCountAt], 41);
  EXPECT_EQ(out[kCountAt + 1], 0);
  EXPECT_EQ(getLe32(out, kFixed + 4 * 40), out.size() - 1);  // color_10: a lone NUL at the end
}

// A table longer than 41 entries is valid too, but entries 41 to 49 are dropped on reading and so
// cannot come back on writing.
TEST(FedataParse, IgnoresOffsetEntriesBeyondTheKnownTexts) {
  std::vector<std::string> fifty;
  for (int i = 0; i < 50; ++i) fifty.push_back("s" + std::to_string(i));
  const auto record = fedata::Parse(recordWithTexts(fifty));
  ASSERT_TRUE(record) << record.error().message;
  for (std::size_t i = 0; i < 41; ++i) EXPECT_EQ(record->texts[i], fifty[i]);

  const ByteVector out = record->Bytes();
  EXPECT_EQ(out[kCountAt], 41);
  // Strings start right after 41 offsets; nothing of s41..s49 is written.
  EXPECT_EQ(getLe32(out, kFixed), 960u + 4 * 41);
  // The whole output is searched as one string. Finding s40 proves that the search works on this
  // data, which gives the failed search for s41 its meaning.
  const std::string written(out.begin(), out.end());
  EXPECT_EQ(written.find("s41"), std::string::npos);
  EXPECT_NE(written.find("s40"), std::string::npos);
}

TEST(FedataParse, ReadsEachTextFromItsOffsetToTheNextNulOrTheEnd) {
  ByteVector bytes = recordHead(41);
  // The end of the 41-entry table, 960 + 4 * 41, where the first appended string starts.
  const std::uint32_t shared = 1124;
  // The explicit length of 9 keeps the closing NUL, which ends this text before the next one
  // begins.
  append(bytes, std::string("WXYZcaf\xE9\0", 9));
  append(bytes, "tail without NUL");
  const auto size = static_cast<std::uint32_t>(bytes.size());
  // Fixed block bytes are text like any other when an offset points there.
  bytes[274] = 'I', bytes[275] = 'D', bytes[276] = 0;

  struct Case {
    std::size_t index;
    std::uint32_t offset;
    std::string text;
  };
  // Entries 0 and 1 share one string and entry 2 starts two bytes into it, so offsets need not be
  // unique or point at a string's start. The byte E9 comes out as the UTF-8 pair C3 A9. The
  // unterminated tail runs to the end of the buffer, an offset equal to the size gives an empty
  // text, and offset 0 reads the magic byte up to the zero after it.
  const std::vector<Case> cases = {
      {0, shared, "WXYZcaf\xC3\xA9"},
      {1, shared, "WXYZcaf\xC3\xA9"},
      {2, shared + 2, "YZcaf\xC3\xA9"},
      {3, shared + 9, "tail without NUL"},
      {4, size - 1, "L"},
      {5, size, ""},
      {6, kNowhere, ""},
      {7, 274, "ID"},
      {8, 0, "\x04"},
      {9, shared + 8, ""},  // points at a NUL
  };
  for (const Case& c : cases) putLe32(bytes, kFixed + 4 * c.index, c.offset);

  const auto record = fedata::Parse(bytes);
  ASSERT_TRUE(record) << record.error().message;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(record->texts[c.index], c.text);
  }
}

// Cuts a full record at every possible length. Below 960 bytes the fixed block is incomplete, from
// 960 to 1123 the table is, and from 1124 on parsing must succeed, however many strings are
// missing.
TEST(FedataParse, SurvivesEveryTruncationOfARecord) {
  fedata::File source = fedata::New();
  for (std::size_t i = 0; i < 41; ++i) source.texts[i] = "text number " + std::to_string(i);
  const ByteVector full = source.Bytes();

  for (std::size_t length = 0; length <= full.size(); ++length) {
    SCOPED_TRACE(length);
    // The prefix is copied into its own vector, so that Parse gets a buffer that really ends at
    // the cut.
    const ByteVector prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    const auto record = fedata::Parse(prefix);
    if (length < 960) {
      EXPECT_FALSE(record);
    } else if (length < 960 + 4 * 41) {
      ASSERT_FALSE(record);
      EXPECT_EQ(record.error().message, "fedata: truncated string offset table (41 entries)");
    } else {
      ASSERT_TRUE(record);
      // Searching backwards from position 0 can match only at the very start, so a result of 0
      // means "begins with".
      for (std::size_t i = 0; i < 41; ++i) {
        // A cut text is a prefix of the whole one; a text cut before its start is empty.
        EXPECT_EQ(source.texts[i].rfind(record->texts[i], 0), 0u);
      }
    }
  }
}

TEST(FedataParse, SurvivesRandomBytesAfterTheMagic) {
  // A fixed seed makes every run produce the same 300 buffers, so a failing round can be repeated.
  // It must not be zero, since shifts and XORs would then yield zero forever.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Sizes run from 960 to 1559 bytes. The largest count drawn below, 69, needs 1236 bytes, so
    // some rounds end in a truncated table and others parse.
    ByteVector bytes(960 + next() % 600);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(next());
    bytes[0] = 4;
    putLe16(bytes, kCountAt, static_cast<std::uint16_t>(next() % 70));
    // Some offsets aim inside the buffer so that texts are actually read.
    for (std::size_t at = kFixed; at + 4 <= bytes.size() && at < kFixed + 4 * 70; at += 4) {
      if (next() % 2 == 0)
        putLe32(bytes, at, static_cast<std::uint32_t>(next() % (bytes.size() + 8)));
    }
    const auto record = fedata::Parse(bytes);
    if (!record) continue;
    // One Latin-1 byte becomes at most two UTF-8 bytes, which bounds each text by twice the
    // buffer.
    for (const std::string& text : record->texts) EXPECT_LE(text.size(), 2 * bytes.size());
    // Whatever was accepted must also be written in a form that Parse accepts.
    EXPECT_TRUE(fedata::Parse(record->Bytes()));
  }
}

TEST(FedataBytes, EmptyTemplateIsTheSmallestRecord) {
  const ByteVector out = fedata::New().Bytes();
  // 960 fixed bytes, 164 bytes of offsets and 41 lone NULs make 1165.
  ASSERT_EQ(out.size(), 1165u);
  for (std::size_t i = 0; i < kFixed; ++i) {
    SCOPED_TRACE(i);
    // Apart from the magic and the count, the template sets only byte 904, to 10. The high byte of
    // the count at 959 is among the zeros.
    const std::uint8_t expected = i == 0 ? 4 : i == 904 ? 10 : i == kCountAt ? 41 : 0;
    EXPECT_EQ(out[i], expected);
  }
  // Each empty string still has its own NUL, so the offsets rise by one from 1124 and none is
  // shared.
  for (std::uint32_t i = 0; i < 41; ++i) EXPECT_EQ(getLe32(out, kFixed + 4 * i), 1124 + i);
  for (std::size_t i = 1124; i < out.size(); ++i) EXPECT_EQ(out[i], 0);
}

TEST(FedataBytes, WritesEveryTextAsItsOwnLatin1String) {
  fedata::File record = fedata::New();
  record.raw[kCountAt] = 7;          // a stale count is replaced in the output only
  record.texts[0] = "\xC3\xA9";      // é
  record.texts[1] = "\xE2\x82\xAC";  // €
  record.texts[3] = "abc";
  record.texts[4] = "\xFF";  // not UTF-8

  // The expected bytes are put together here step by step instead of being read back through
  // Parse, so a mistake shared by reader and writer cannot hide.
  ByteVector expected(record.raw.begin(), record.raw.end());
  expected[kCountAt] = 41;
  // Makes room for the 41 offsets first; the strings then begin at 1124, and each offset can be
  // read from the growing size.
  expected.resize(960 + 4 * 41);
  // Text 2 was never set and is empty. The texts after these five add only their NUL.
  const std::vector<std::string> strings = {"\xE9", "?", "", "abc", "?"};
  for (std::size_t i = 0; i < 41; ++i) {
    putLe32(expected, kFixed + 4 * i, static_cast<std::uint32_t>(expected.size()));
    if (i < strings.size()) append(expected, strings[i]);
    expected.push_back(0);
  }

  EXPECT_EQ(record.Bytes(), expected);
  EXPECT_EQ(record.raw[kCountAt], 7);
}

TEST(FedataBytes, ReparsingGivesTheSameRecordButACanonicalTextTable) {
  // Shared strings, texts stored out of order, padding and four extra entries.
  ByteVector bytes = recordHead(45);
  // The pattern spares the magic at 0 and the count at 958, so each remaining byte of the fixed
  // block can be compared after the round trip.
  for (std::size_t i = 1; i < kCountAt; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  append(bytes, std::string("\0\0\0\0", 4));
  const auto shared = static_cast<std::uint32_t>(bytes.size());
  append(bytes, std::string("Shared \xC4\0", 9));
  const auto last = static_cast<std::uint32_t>(bytes.size());
  append(bytes, std::string("Last\0", 5));
  // Fifteen of the 45 entries share one string and the rest share the other, which sits behind it.
  // Entry 7 is then pointed nowhere and must come back empty.
  for (std::size_t i = 0; i < 45; ++i) putLe32(bytes, kFixed + 4 * i, i % 3 == 0 ? shared : last);
  putLe32(bytes, kFixed + 4 * 7, kNowhere);

  const auto first = fedata::Parse(bytes);
  ASSERT_TRUE(first) << first.error().message;
  const ByteVector written = first->Bytes();
  const auto second = fedata::Parse(written);
  ASSERT_TRUE(second) << second.error().message;

  EXPECT_EQ(second->texts, first->texts);
  EXPECT_EQ(second->texts[0], "Shared \xC3\x84");
  EXPECT_EQ(second->texts[7], "");
  // Writing the reparsed record gives the same bytes again: once the table has the written form,
  // further round trips change nothing.
  EXPECT_EQ(second->Bytes(), written);
  for (std::size_t i = 0; i < kFixed; ++i) {
    SCOPED_TRACE(i);
    // Within the fixed block only the low byte of the count may change, from 45 to 41. Its high
    // byte is 0 before and after.
    if (i == kCountAt) {
      EXPECT_EQ(written[i], 41);
    } else if (i == kCountAt + 1) {
      EXPECT_EQ(written[i], 0);
    } else {
      EXPECT_EQ(written[i], bytes[i]);
    }
  }
  EXPECT_NE(written, bytes);
}

TEST(FedataLatin1, EveryByteIsTheCharacterOfTheSameCode) {
  ByteVector all(256);
  for (std::size_t i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const std::string text = fedata::decodeLatin1(all);
  // The lower 128 codes take one UTF-8 byte each and the upper 128 take two, 384 in total.
  EXPECT_EQ(text.size(), 128u + 2 * 128u);
  EXPECT_EQ(text.substr(0, 128), std::string(all.begin(), all.begin() + 128));
  EXPECT_EQ(fedata::decodeLatin1(bytesOf("\xE9")), "\xC3\xA9");
  EXPECT_EQ(fedata::decodeLatin1(bytesOf("\xFF")), "\xC3\xBF");
  // Encoding the decoded text restores all 256 bytes, so no Latin-1 character is lost on the way.
  EXPECT_EQ(fedata::encodeLatin1(text), all);
}

TEST(FedataLatin1, CharactersOutsideLatin1BecomeQuestionMarks) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"\xE2\x82\xAC", "?"},  // € U+20AC
      {"a\xE2\x82\xAC"
       "b",
       "a?b"},
      {"\xC4\x80", "?"},          // U+0100, the first one past Latin-1
      {"\xF0\x9F\x98\x80", "?"},  // U+1F600
      {"\xFF\xFE", "??"},         // invalid bytes, one "?" each
      {"\xE2\x82", "??"},         // a cut three-byte sequence
      {"x\xC3", "x?"},
      {"\xED\xA0\x80", "???"},  // an encoded surrogate is not UTF-8
      {"\xC0\xAF", "??"},       // overlong "/"
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fedata::encodeLatin1(c.text), bytesOf(c.bytes));
  }
}

TEST(FedataTables, FieldNamesInListingOrder) {
  // The first 33 names are the scalar fields and the other 41 the texts, and the checks below rely
  // on that split.
  const std::vector<std::string> expected = {
      "car_id", "serial", "class", "police", "bonus", "upgradable", "dlc", "roof",
      "engine_location", "price", "upgrade_1_price", "upgrade_2_price", "upgrade_3_price",
      "rating_acceleration", "rating_acceleration_1", "rating_acceleration_2",
      "rating_acceleration_3", "rating_top_speed", "rating_top_speed_1", "rating_top_speed_2",
      "rating_top_speed_3", "rating_handling", "rating_handling_1", "rating_handling_2",
      "rating_handling_3", "rating_braking", "rating_braking_1", "rating_braking_2",
      "rating_braking_3", "rating_overall", "rating_overall_1", "rating_overall_2",
      "rating_overall_3",
      // texts in index order
      "manufacturer", "model", "car_name", "price_text", "status", "weight", "weight_distribution",
      "length", "width", "height", "engine", "displacement", "hp", "torque", "max_engine_speed",
      "brakes", "tires", "dynamic_stability", "top_speed", "accel_0_to_60", "accel_0_to_100",
      "transmission", "gearbox", "history_1", "history_2", "history_3", "history_4", "history_5",
      "history_6", "history_7", "history_8", "color_1", "color_2", "color_3", "color_4", "color_5",
      "color_6", "color_7", "color_8", "color_9", "color_10"};
  EXPECT_EQ(fedata::AllFields(), expected);
  EXPECT_EQ(fedata::scalarFields,
            std::vector<std::string>(expected.begin(), expected.begin() + 33));

  const std::vector<fedata::TextField> texts = fedata::TextFields();
  ASSERT_EQ(texts.size(), 41u);
  for (std::size_t i = 0; i < 41; ++i) {
    SCOPED_TRACE(i);
    // A field's Index equals its place in the list, so entry i names texts[i] of a record.
    // Inserting or moving a name without renumbering fails here.
    EXPECT_EQ(static_cast<std::size_t>(texts[i].Index), i);
    EXPECT_EQ(texts[i].Name, expected[33 + i]);
  }

  // The comparator type must match that of the tested map, because maps of different types cannot
  // be compared.
  const std::map<std::string, int, std::less<>> categories = {
      {"acceleration", 0}, {"top_speed", 1}, {"handling", 2}, {"braking", 3}, {"overall", 4}};
  EXPECT_EQ(fedata::ratingCategories, categories);
}

// A caller may edit the returned lists freely; later calls and the shared table must not see the
// change.
TEST(FedataTables, ListsAreFreshCopies) {
  std::vector<std::string> names = fedata::AllFields();
  names[0] = "changed";
  EXPECT_EQ(fedata::AllFields()[0], "car_id");
  std::vector<fedata::TextField> texts = fedata::TextFields();
  texts[0].Name = "changed";
  EXPECT_EQ(fedata::textFields[0].Name, "manufacturer");
}

TEST(FedataFile, TextOutsideTheTableIsEmpty) {
  fedata::File record = fedata::New();
  record.texts[0] = "first";
  record.texts[40] = "last";
  EXPECT_EQ(record.Text(0), "first");
  EXPECT_EQ(record.Text(40), "last");
  // These are the nearest misses on both sides of 0 to 40, a far one, and the lowest int, which a
  // bounds check that negates the index would mishandle.
  for (const int index : {-1, 41, 1000, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(record.Text(index), "");
  }
}

}  // namespace
