/*
 * Turns fedata records of the previous game into ZELK records and checks the result both as raw
 * bytes and through a second parse. The shared fixtures supply the input, either a full car per
 * language or a small record built for one case. Every record goes through convert; on success
 * reread parses the output again, so the field checks also show that the written bytes form a
 * readable record. The report is checked beside it, because what was converted, defaulted or
 * dropped shows up there. Broken input has to come back as an error with a telling message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "fedata/fedata.hpp"
#include "fedata/previous_convert.hpp"
#include "tests/support/fedata_fixtures.hpp"

namespace {

using testing::HasSubstr;
using testing_support::fedataRecord;
using testing_support::fedataTemplateBlock;
using testing_support::le16;
using testing_support::le32;
using testing_support::previousFedataCar;
using testing_support::previousFedataRecord;
using testing_support::previousFedataSizes;
using testing_support::previousFedataTextNames;
using testing_support::previousFedataTexts;

common::Result<common::ConvertedFile> convert(const std::string& bytes) {
  return fedata::convertPreviousRecord(common::asBytes(bytes));
}

// EXPECT_TRUE records a failed parse without stopping the test, so the fallback to a new record
// keeps callers from using a result that holds just an error.
fedata::File reread(const common::ConvertedFile& converted) {
  auto record = fedata::Parse(converted.bytes);
  EXPECT_TRUE(record) << record.error().message;
  return record.value_or(fedata::New());
}

bool mentions(const std::vector<std::string>& lines, std::string_view text) {
  return std::ranges::any_of(
      lines, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(FedataPreviousConvertTest, TheRealCarBecomesAZelkRecordInEveryLanguage) {
  for (const auto& [language, size] : previousFedataSizes()) {
    SCOPED_TRACE(language);
    const std::string old = previousFedataCar(language);
    // The size has to match before anything else runs, since the length of the last text is worked
    // out from it further down.
    ASSERT_EQ(old.size(), size);
    const auto converted = convert(old);
    ASSERT_TRUE(converted) << converted.error().message;
    const fedata::File record = reread(*converted);
    EXPECT_FALSE(record.Previous());
    EXPECT_EQ(converted->bytes[0], fedata::kMagic);
    EXPECT_EQ(record.Get("car_id").value_or("?"), "AMD7");
    EXPECT_EQ(record.Get("serial").value_or("?"), "71");
    EXPECT_EQ(record.Get("class").value_or("?"), "AAA");
    EXPECT_EQ(record.Get("police").value_or("?"), "no");
    EXPECT_EQ(record.Get("upgradable").value_or("?"), "no");
    EXPECT_EQ(record.Get("price").value_or("?"), "0");
    // The old record stores four ratings; overall is not among them and is reported as a default
    // below. Its 7 is also the mean of the others: (7 + 8 + 6 + 7) / 4.
    const std::vector<std::pair<std::string, std::string>> ratings = {{"acceleration", "7"},
                                                                      {"top_speed", "8"},
                                                                      {"handling", "6"},
                                                                      {"braking", "7"},
                                                                      {"overall", "7"}};
    for (const auto& [category, value] : ratings) {
      for (const std::string suffix : {"", "_1", "_2", "_3"}) {
        EXPECT_EQ(record.Get("rating_" + category + suffix).value_or("?"), value)
            << category << suffix;
      }
    }
    const std::vector<std::string> names = previousFedataTextNames();
    std::vector<std::string> texts = previousFedataTexts(language);
    // The fixture pads the last text to the record's size.
    texts.back().resize(old.size() - old.find(texts.back()) - 1, ' ');
    // Sums the texts as they are stored, one Latin-1 byte per character plus the closing NUL. The
    // UTF-8 strings that Get returns can be longer, so they would give a wrong record size.
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(record.Get(names[i]).value_or("?"), fedata::decodeLatin1(common::asBytes(texts[i])))
          << names[i];
      textBytes += texts[i].size() + 1;
    }
    EXPECT_EQ(record.Get("dynamic_stability").value_or("?"), "");
    // The fixed block, 41 offsets, the 40 texts and an empty dynamic_stability.
    EXPECT_EQ(converted->bytes.size(), 960u + 41 * 4 + textBytes + 1);
    // Parsing and writing back must not change a byte, so the converter's layout is the one File
    // itself writes.
    EXPECT_EQ(converted->bytes, record.Bytes());

    const common::ConversionReport& report = converted->report;
    EXPECT_TRUE(mentions(report.converted, "40 texts, manufacturer to color_10"));
    EXPECT_TRUE(mentions(report.converted, "class A as ZELK class AAA (code 0)"));
    EXPECT_TRUE(mentions(report.defaults, "dynamic_stability empty"));
    EXPECT_TRUE(mentions(report.defaults, "rating_overall 7"));
    EXPECT_TRUE(mentions(report.defaults, "\"$140,000\""));
    // ElementsAre also fixes the count: a single dropped line names both values of unknown
    // meaning, and nothing else of this car is lost.
    EXPECT_THAT(report.dropped, testing::ElementsAre(HasSubstr("(0x03)")));
    EXPECT_THAT(report.dropped.front(), HasSubstr("(0x0102)"));
  }
}

// The numeric code decides, not the letter: code 0 is class A in the old game and AAA here. Codes
// without a counterpart do not fail the conversion. Class 7 becomes B and police 2 becomes no, and
// the report gains two lines for them, which makes 2 + 1 = 3 with the line every record gets.
TEST(FedataPreviousConvertTest, ClassAndPoliceMapByTheirCodes) {
  struct Case {
    std::uint16_t carClass;
    std::uint16_t police;
    std::string zelkClass;
    std::string zelkPolice;
    std::size_t dropped;  // besides the bytes of unknown meaning
  };
  for (const Case& c : std::vector<Case>{{0, 0, "AAA", "no", 0},
                                         {1, 1, "AA", "yes", 0},
                                         {2, 0, "A", "no", 0},
                                         {7, 2, "B", "no", 2}}) {
    SCOPED_TRACE(c.zelkClass);
    const auto converted =
        convert(previousFedataRecord({.carClass = c.carClass, .police = c.police}));
    ASSERT_TRUE(converted) << converted.error().message;
    const fedata::File record = reread(*converted);
    EXPECT_EQ(record.ClassName(), c.zelkClass);
    EXPECT_EQ(record.PoliceName(), c.zelkPolice);
    EXPECT_EQ(converted->report.dropped.size(), c.dropped + 1);
  }
}

TEST(FedataPreviousConvertTest, EveryLatinOneCharacterIsCarried) {
  std::string everyByte;
  // Zero is left out because it would end the text. The counter is an int, as an 8-bit one would
  // wrap from 255 to 0 and never leave the loop.
  for (int byte = 1; byte <= 0xFF; ++byte) everyByte.push_back(static_cast<char>(byte));
  const auto converted = convert(previousFedataRecord({.texts = {"", everyByte, "\xC6sir"}}));
  ASSERT_TRUE(converted) << converted.error().message;
  const fedata::File record = reread(*converted);
  EXPECT_EQ(record.Get("model").value_or("?"), fedata::decodeLatin1(common::asBytes(everyByte)));
  // Byte 0xC6 is U+00C6 in Latin-1, which takes the two bytes C3 86 in UTF-8.
  EXPECT_EQ(record.CarName(), "\xC3\x86sir");
  // Get decodes to UTF-8, so the stored form is checked in the raw output: all 255 bytes in a row,
  // unchanged and closed by their NUL.
  const std::string written(converted->bytes.begin(), converted->bytes.end());
  EXPECT_NE(written.find(everyByte + '\0'), std::string::npos);
  EXPECT_FALSE(mentions(converted->report.dropped, "text "));
}

TEST(FedataPreviousConvertTest, HostileRecordsFailWithAMessage) {
  const std::string good = previousFedataRecord({.texts = {"Maker", "Model", "Car"}});
  // Overwrites one entry of the offset table at 0x2F. Entries are four bytes wide, so 0x2F + 4 * 2
  // = 0x37 is the third one, car_name.
  const auto withOffset = [&](std::uint32_t offset) {
    std::string bytes = good;
    bytes.replace(0x2F + 4 * 2, 4, le32(offset));
    return bytes;
  };
  std::string noNul = good;
  std::ranges::replace(noNul, '\0', 'x');
  // Replacing the zeros also hit the high byte of the word at offset 4. It must be 9 again, or the
  // record would no longer count as one of the previous game and fail with another message.
  noNul.replace(4, 2, le16(9));
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  // The table ends at 0x2F + 40 * 4 = 0xCF, or 207 bytes. The cut header has 0xCE bytes, one too
  // few, and offset 0x30 falls into the table itself.
  const std::vector<Case> cases = {
      {"text offset inside the header", withOffset(0x30),
       "fedata: text car_name at offset 0x30 points inside the header (texts start at 0xCF)"},
      {"offset past the file", withOffset(0x7FFFFFFF),
       "fedata: text car_name at offset 0x7FFFFFFF is past the end of the record"},
      {"a record without any NUL", noNul, "fedata: previous-game record holds no NUL"},
      {"a header cut short", good.substr(0, 0xCE), "is too small (need at least 207)"},
      {"a ZELK record", fedataRecord(fedataTemplateBlock()),
       "fedata: not a record of the previous game"},
      {"nothing", "", "fedata: not a record of the previous game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto converted = convert(c.bytes);
    ASSERT_FALSE(converted);
    EXPECT_THAT(converted.error().message, HasSubstr(c.message));
  }
}

}  // namespace
