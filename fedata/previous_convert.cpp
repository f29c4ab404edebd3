// A previous-game record as a ZELK record: what the old record holds is
// carried over, every other field takes a default, and the report says which.
#include "fedata/previous_convert.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "common/quote.hpp"
#include "fedata/fedata.hpp"
#include "fedata/layout.hpp"
#include "fedata/previous_layout.hpp"
#include "fedata/previous_record.hpp"

namespace fedata {

namespace {

using common::ConversionReport;

// The codes 0, 1 and 2 are the previous game's classes; anything above is refused by convertClass.
constexpr std::uint8_t kPreviousLastClass = 2;
// The code that the class parser spells B, the last of ZELK's four.
constexpr std::uint8_t kZelkSlowestClass = 3;
// The value the police parser gives for a plain "yes"; it lies wholly inside kPoliceMask, so
// setting it leaves the bonus bit alone.
constexpr std::uint8_t kPoliceNibble = 0x10;
// The byte follows the four ratings at 0x28 to 0x2B, and the word after it fills 0x2D and 0x2E,
// right up to the offset table at 0x2F.
constexpr std::size_t kPreviousUnknownByteOffset = 0x2C;
constexpr std::size_t kPreviousUnknownWordOffset = 0x2D;
// Indexed by category number, so the order must match both the rating bytes of the old record and
// ZELK's category numbers 0 to 3.
constexpr std::array<std::string_view, kPreviousRatingCount> kRatingNames = {
    "acceleration", "top_speed", "handling", "braking"};
// ZELK's fifth category, whose levels sit at 905 + 4 * 4 = 921 to 924.
constexpr int kOverallCategory = 4;

// Copies the four ID bytes as they stand, without going through text. They open the old record,
// hence begin(), and parsePrevious has already made sure that at least a full header is there.
void convertCarId(const File& old, File& zelk, ConversionReport& report) {
  std::copy_n(old.previousBytes.begin(), kCarIdSize, zelk.raw.begin() + kCarIdOffset);
  report.converted.push_back(fmt::format("car_id {}", common::quote(old.CarID())));
}

void convertSerial(const File& old, File& zelk, ConversionReport& report) {
  common::writeLittleEndian16(zelk.raw.data() + kSerialOffset, old.Serial());
  report.converted.push_back(fmt::format("serial {}", old.Serial()));
}

// The previous game's three classes keep their rank and their code: its A,
// the fastest, is ZELK's fastest, AAA; B is AA and C is A. The code is also
// what the car's carp.txt repeats as its classification, which thus agrees.
void convertClass(const File& old, File& zelk, ConversionReport& report) {
  const std::uint8_t code = old.CarClass();
  // A known code is stored unchanged; only the name shown for it differs between the games.
  if (code <= kPreviousLastClass) {
    zelk.raw[kClassOffset] = code;
    report.converted.push_back(
        fmt::format("class {} as ZELK class {} (code {})", old.ClassName(), ClassName(code), code));
    return;
  }
  zelk.raw[kClassOffset] = kZelkSlowestClass;
  report.dropped.push_back(fmt::format(
      "class code {}: not a class of the previous game; the car is in class {}, ZELK's slowest",
      code, ClassName(kZelkSlowestClass)));
}

void convertPolice(const File& old, File& zelk, ConversionReport& report) {
  const std::uint16_t word = previousWord(old, kPreviousPoliceOffset);
  // Sets the nibble with |= because the bonus bit shares this byte. A word above 1 sets nothing
  // and is listed as dropped, so the report still shows the value that was found.
  if (word == 1) zelk.raw[kFlagsOffset] |= kPoliceNibble;
  if (word <= 1) {
    report.converted.push_back(fmt::format("police {}", word == 1 ? "yes" : "no"));
  } else {
    report.dropped.push_back(
        fmt::format("police word {}: neither 0 nor 1; the car is not a police car", word));
  }
}

// The previous game's cars have no upgrades and no overall rating: every
// upgrade level rates as the car itself, overall as the mean of the four.
void convertRatings(const File& old, File& zelk, ConversionReport& report) {
  int sum = 0;
  std::string carried;
  for (int category = 0; category < kPreviousRatingCount; ++category) {
    const std::uint8_t rating = old.Rating(category, 0);
    sum += rating;
    for (int level = 0; level < kRatingLevelCount; ++level) {
      // The same rating goes to all four levels: top speed, category 1, fills 905 + 4 + 0 to 3,
      // which is 909 to 912.
      zelk.raw[compareOffset(category, level)] = rating;
    }
    carried += fmt::format("{}rating_{} {}", category == 0 ? "" : ", ",
                           kRatingNames[static_cast<std::size_t>(category)], rating);
  }
  // Adding half the divisor first rounds to the nearest whole number, with halves going up:
  // ratings 60, 70, 65 and 67 sum to 262, and (262 + 2) / 4 gives 66 for a mean of 65.5. The
  // largest sum, 1020, gives 255, so the result fits a byte.
  const auto overall =
      static_cast<std::uint8_t>((sum + kPreviousRatingCount / 2) / kPreviousRatingCount);
  for (int level = 0; level < kRatingLevelCount; ++level) {
    zelk.raw[compareOffset(kOverallCategory, level)] = overall;
  }
  report.converted.push_back(carried);
  report.defaults.push_back(
      fmt::format("rating_overall {}: the mean of the four ratings, which the previous game "
                  "shows without an overall one",
                  overall));
  report.defaults.push_back(
      "rating levels _1 to _3 as the car's own ratings, upgradable no: the previous game's "
      "cars have no upgrades");
}

void noteFixedDefaults(const File& old, File& zelk, ConversionReport& report) {
  // The bit is inverted: set means the car cannot be upgraded. Left clear, the record would offer
  // upgrades that the report says do not exist.
  zelk.raw[kRoofFlagsOffset] |= kNotUpgradableBit;
  report.defaults.push_back(fmt::format(
      "price and upgrade_1_price to upgrade_3_price 0: the previous game's record holds the "
      "price only as the text price_text {}",
      common::quote(old.PriceText())));
  report.defaults.push_back(
      "bonus no, dlc no, roof solid, engine_location front: the previous game's record does not "
      "hold them");
  // These two values are read only for the report, so that someone can still recover them from it
  // after the conversion.
  const std::uint8_t byte = previousByte(old, kPreviousUnknownByteOffset);
  const std::uint16_t word = previousWord(old, kPreviousUnknownWordOffset);
  report.dropped.push_back(fmt::format(
      "the byte at 0x{:02X} (0x{:02X}) and the word at 0x{:02X} (0x{:04X}), whose meaning is not "
      "known, have no place in a ZELK record",
      kPreviousUnknownByteOffset, byte, kPreviousUnknownWordOffset, word));
}

void convertTexts(const File& old, File& zelk, ConversionReport& report) {
  // The whole array can be copied because parsePrevious has already put each text at its ZELK
  // index, leaving the slot of dynamic_stability empty.
  zelk.texts = old.texts;
  report.converted.push_back(fmt::format("{} texts, {} to {}, in their order", kPreviousTextCount,
                                         textFields.front().Name, textFields.back().Name));
  report.defaults.push_back(fmt::format("{} empty: the previous game's record does not hold it",
                                        textFields[kPreviousMissingText].Name));
}

// Reads the written record back: a text that does not come back as it was
// read lost characters the ZELK record cannot hold.
void checkTextsCarried(const File& old, common::ByteSpan written, ConversionReport& report) {
  // If the written bytes do not parse, every text counts as carried empty, so each one that was
  // not empty is reported instead of passing unnoticed.
  const auto back = Parse(written);
  for (std::size_t index = 0; index < kTextCount; ++index) {
    // The conditional yields a temporary string in either case, and binding it to a const
    // reference keeps it alive for the loop body.
    const std::string& carried = back ? back->texts[index] : std::string();
    if (carried == old.texts[index]) continue;
    report.dropped.push_back(fmt::format("text {}: {} could only be carried as {}",
                                         textFields[index].Name, common::quote(old.texts[index]),
                                         common::quote(carried)));
  }
}

}  // namespace

// Each step fills its own fields of a fresh ZELK record and adds to the report, so the order of
// the calls is the order of the report's entries. The texts are checked last because that needs
// the finished bytes.
common::Result<common::ConvertedFile> convertPreviousRecord(common::ByteSpan data) {
  // parsePrevious does not look at the mark, so other data has to be turned away here, before its
  // bytes are taken for an old header.
  if (!isPreviousRecord(data)) {
    return common::fail(
        "fedata: not a record of the previous game (it starts with a car ID and the word 9 at "
        "offset 4)");
  }
  const auto old = parsePrevious(data);
  if (!old) return std::unexpected(old.error());
  File zelk = New();
  ConversionReport report;
  convertCarId(*old, zelk, report);
  convertSerial(*old, zelk, report);
  convertClass(*old, zelk, report);
  convertPolice(*old, zelk, report);
  convertRatings(*old, zelk, report);
  noteFixedDefaults(*old, zelk, report);
  convertTexts(*old, zelk, report);
  // The report is moved into the result here; entries added later must go to converted.report, not
  // to report.
  common::ConvertedFile converted{zelk.Bytes(), std::move(report)};
  checkTextsCarried(*old, converted.bytes, converted.report);
  return converted;
}

}  // namespace fedata
