/*
 * Reads records of the previous game directly, without converting them, and checks that
 * fedata::Parse offers them under the ZELK field names. The first test pins the byte layout of the
 * fixtures, which the later ones build on when they read fields or damage a record at a fixed
 * offset. Such a record is read-only: its bytes come back unchanged and setting a field is
 * refused. The last tests cover malformed records, each with its exact message, and make sure that
 * a ZELK record is still recognised as one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "fedata/fedata.hpp"
#include "tests/support/fedata_fixtures.hpp"

namespace {

using testing_support::kPreviousFedataHeaderSize;
using testing_support::le16;
using testing_support::le32;
using testing_support::PreviousFedata;
using testing_support::previousFedataCar;
using testing_support::previousFedataRecord;
using testing_support::previousFedataSizes;
using testing_support::previousFedataTextNames;
using testing_support::previousFedataTexts;

common::Result<fedata::File> parse(const std::string& bytes) {
  return fedata::Parse(common::asBytes(bytes));
}

// Reads a little-endian word: bytes 02 01 give 0x0102. Each char is made unsigned first, since a
// signed char such as 0xCF would widen to a negative number and spoil the upper bits. The caller
// must keep offset + 1 inside the string.
std::uint16_t wordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                    static_cast<std::uint8_t>(bytes[offset + 1]) << 8);
}

TEST(FedataPreviousRecordTest, RealShapedRecordsHaveTheKnownLayout) {
  // The start values lie outside the expected sizes on either side, so the first record replaces
  // both. The results are compared after the loop, when every language has been seen.
  std::size_t smallest = 10000, largest = 0;
  bool exactly697 = false;
  for (const std::string_view language : fedata::Languages) {
    const std::string bytes = previousFedataCar(std::string(language));
    SCOPED_TRACE(std::string(language));
    smallest = std::min(smallest, bytes.size());
    largest = std::max(largest, bytes.size());
    exactly697 = exactly697 || bytes.size() == 697;
    EXPECT_EQ(bytes.substr(0, 4), "AMD7");
    EXPECT_EQ(wordAt(bytes, 0x04), 9);
    EXPECT_EQ(wordAt(bytes, 0x0A), 0);
    EXPECT_EQ(wordAt(bytes, 0x10), 0);
    EXPECT_EQ(wordAt(bytes, 0x18), 71);
    EXPECT_EQ(bytes.substr(0x28, 4), "\x07\x08\x06\x07");
    EXPECT_EQ(bytes[0x2C], 3);
    // This word starts at an odd offset because the fields are packed without padding: one byte at
    // 0x2C, two at 0x2D, then the offset table at 0x2F.
    EXPECT_EQ(wordAt(bytes, 0x2D), 0x0102);
    // The first text begins right behind the table of 40 offsets: 47 + 160 = 207, which is 0xCF.
    EXPECT_EQ(bytes.substr(0x2F, 4), le32(0xCF));
    EXPECT_EQ(kPreviousFedataHeaderSize, 0x2Fu + 40 * 4);
  }
  EXPECT_EQ(smallest, 459u);
  EXPECT_EQ(largest, 711u);
  EXPECT_TRUE(exactly697);
}

TEST(FedataPreviousRecordTest, EveryLanguageReadsWithZelkNames) {
  for (const auto& [language, size] : previousFedataSizes()) {
    SCOPED_TRACE(language);
    const std::string bytes = previousFedataCar(language);
    ASSERT_EQ(bytes.size(), size);
    const auto record = parse(bytes);
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_TRUE(record->Previous());
    EXPECT_EQ(record->Get("car_id").value_or("?"), "AMD7");
    EXPECT_EQ(record->Get("serial").value_or("?"), "71");
    EXPECT_EQ(record->Get("class").value_or("?"), "A");
    EXPECT_EQ(record->Get("police").value_or("?"), "no");
    EXPECT_EQ(record->Get("rating_acceleration").value_or("?"), "7");
    EXPECT_EQ(record->Get("rating_top_speed").value_or("?"), "8");
    EXPECT_EQ(record->Get("rating_handling").value_or("?"), "6");
    EXPECT_EQ(record->Get("rating_braking").value_or("?"), "7");
    const std::vector<std::string> names = previousFedataTextNames();
    const std::vector<std::string> texts = previousFedataTexts(language);
    // Stops one short of the end because the fixture pads the last text to reach the record's
    // size, so it differs from the listed one.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      EXPECT_EQ(record->Get(names[i]).value_or("?"),
                fedata::decodeLatin1(common::asBytes(texts[i])))
          << names[i];
    }
    EXPECT_EQ(record->Text(17), "");
    // Reading with translated names and decoded texts must leave the stored bytes as they were.
    EXPECT_EQ(common::ByteVector(bytes.begin(), bytes.end()), record->Bytes());
  }
}

TEST(FedataPreviousRecordTest, LatinOneTextsReadAsUtf8) {
  // The input string is a temporary that is gone after this statement, so the File has to hold its
  // own bytes for the check below to work.
  const auto record = parse(previousFedataCar("fre"));
  ASSERT_TRUE(record) << record.error().message;
  EXPECT_EQ(record->CarName(), "Aston Martin DB7 Coup\xC3\xA9");
}

// The class keeps the old game's own letter here; only conversion turns code 0 into AAA. A code
// without a name is shown with its number instead of failing the parse.
TEST(FedataPreviousRecordTest, ClassesAndPoliceReadAsThePreviousGameNamesThem) {
  struct Case {
    std::uint16_t carClass;
    std::uint16_t police;
    std::string className;
    std::string policeName;
  };
  for (const Case& c : std::vector<Case>{{0, 0, "A", "no"},
                                         {1, 1, "B", "yes"},
                                         {2, 0, "C", "no"},
                                         {7, 0, "unknown (0x07)", "no"}}) {
    const auto record = parse(previousFedataRecord(
        {.carClass = c.carClass, .police = c.police, .texts = {"Maker", "Model", "Car"}}));
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(record->ClassName(), c.className);
    EXPECT_EQ(record->PoliceName(), c.policeName);
  }
}

TEST(FedataPreviousRecordTest, FieldsItLacksAreNotShownAndNothingIsWritten) {
  auto record = parse(previousFedataCar("eng"));
  ASSERT_TRUE(record) << record.error().message;
  const std::vector<std::string> fields = record->Fields();
  // Eight fields besides the texts: car_id, serial, class, police and the four ratings.
  EXPECT_EQ(fields.size(), 8u + 40u);
  EXPECT_EQ(std::ranges::count(fields, "dynamic_stability"), 0);
  EXPECT_EQ(std::ranges::count(fields, "bonus"), 0);
  // A field that ZELK records have but this one lacks gets a different error from a name that
  // exists in neither, so a caller can tell a missing field from a misspelt one.
  const auto bonus = record->Get("bonus");
  ASSERT_FALSE(bonus);
  EXPECT_EQ(bonus.error().message, "field bonus is not in a record of the previous game");
  const auto unknown = record->Get("wings");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().message.find("unknown field"), std::string::npos);
  const auto set = record->Set("serial", "72");
  ASSERT_FALSE(set);
  EXPECT_NE(set.error().message.find("read-only"), std::string::npos);
  // The refused Set must not have changed anything on its way to the error.
  EXPECT_EQ(record->Get("serial").value_or("?"), "71");
}

TEST(FedataPreviousRecordTest, HostileRecordsFailWithTheirOwnMessage) {
  const std::string good = previousFedataRecord({.texts = {"Maker", "Model", "Car"}});
  auto withOffset = [&](std::uint32_t offset) {
    std::string bytes = good;
    // Entry 5 of the offset table, at 0x2F + 20 = 0x43, belongs to the text weight.
    bytes.replace(0x2F + 4 * 5, 4, le32(offset));
    return bytes;
  };
  std::string noNul = good;
  for (char& byte : noNul)
    if (byte == '\0') byte = 'x';
  noNul.replace(4, 2, le16(9));
  // Points weight at the last byte of the record and makes that byte a letter, so the offset is
  // valid but no NUL follows it. Earlier NULs remain, which keeps this case apart from the one
  // without any.
  std::string endsInText = withOffset(static_cast<std::uint32_t>(good.size() - 1));
  endsInText.back() = 'x';
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  // The record's 260 bytes are the 207 of the header, 6 + 6 + 4 for the three named texts with
  // their NULs, and one NUL for each of the 37 empty ones. The last byte is therefore at 259, or
  // 0x103.
  const std::vector<Case> cases = {
      {"offset inside the header", withOffset(0x40),
       "fedata: text weight at offset 0x40 points inside the header (texts start at 0xCF)"},
      {"offset past the file", withOffset(0x10000),
       "fedata: text weight at offset 0x10000 is past the end of the record (260 bytes)"},
      {"no NUL at all", noNul,
       "fedata: previous-game record holds no NUL, so none of its texts ends"},
      {"too small", good.substr(0, 100),
       "fedata: previous-game record of 100 bytes is too small (need at least 207)"},
      {"text runs to the end", endsInText,
       "fedata: text weight at offset 0x103 has no terminating NUL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = parse(c.bytes);
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error().message, c.message);
  }
}

// Parse handles both formats, so a plain new record must not be taken for an old one and must list
// the full set of fields.
TEST(FedataPreviousRecordTest, ZelkRecordsAreStillZelkRecords) {
  const auto record = fedata::Parse(fedata::New().Bytes());
  ASSERT_TRUE(record) << record.error().message;
  EXPECT_FALSE(record->Previous());
  EXPECT_EQ(record->Fields(), fedata::AllFields());
}

}  // namespace
