#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_writer.hpp"
#include "common/bytes.hpp"
#include "common/error.hpp"

namespace fedata {

inline constexpr std::size_t kFixedSize = 960;
inline constexpr std::size_t kTextCount = 41;
inline constexpr std::uint8_t kMagic = 4;
// The extensions of a car's records, one per language, in the order a record
// is chosen in (fedata.eng first).
inline constexpr std::array<std::string_view, 7> Languages = {"eng", "bri", "fre", "ger",
                                                              "ita", "spa", "swe"};

struct TextField {
  std::string_view Name;
  int Index;
};

// The 41 localized texts in offset-table order.
extern const std::array<TextField, kTextCount> textFields;
// The 33 field names stored in the fixed block, in listing order.
extern const std::vector<std::string> scalarFields;
// Rating category name -> number (acceleration 0 ... overall 4).
extern const std::map<std::string, int, std::less<>> ratingCategories;

// The game a record was written for: ZELK, or the previous game of the series,
// whose shorter record starts with the car ID and the word 9.
enum class Game { Zelk, Previous };

// One car front-end record: the fixed block kept byte for byte and the texts.
class File {
 public:
  Game Origin = Game::Zelk;
  std::array<std::uint8_t, kFixedSize> raw{};
  std::array<std::string, kTextCount> texts;  // UTF-8, in ZELK's order
  // A previous-game record whole, as read; empty for a ZELK record.
  common::ByteVector previousBytes;

  bool Previous() const { return Origin == Game::Previous; }
  // The names of the fields this record holds, in listing order.
  std::vector<std::string> Fields() const;

  common::ByteVector Bytes() const;
  // The text at index, or empty outside 0..40.
  std::string Text(int index) const;

  common::Result<std::string> Get(std::string_view name) const;
  common::Status Set(std::string_view name, std::string_view value);
  // True when Get already shows value for the field, or, for a number field,
  // when value is the integer stored. Setting such a value could still change
  // bytes that Get shows in a lossy form (padding, unnamed codes).
  bool Shows(std::string_view name, std::string_view value) const;

  std::string CarID() const;
  std::uint16_t Serial() const;
  std::uint8_t CarClass() const;
  std::string ClassName() const;
  std::uint8_t PoliceFlag() const;
  std::string PoliceName() const;
  bool Bonus() const;
  bool DLC() const;
  bool Upgradable() const;
  std::uint8_t Roof() const;
  std::string RoofName() const;
  std::uint8_t EngineLocation() const;
  std::string EngineLocationName() const;
  std::int32_t BasePrice() const;
  std::int32_t UpgradePrice(int level) const;
  std::uint8_t Rating(int category, int level) const;
  std::string Manufacturer() const;
  std::string CarName() const;
  std::string PriceText() const;
};

common::Result<File> Parse(common::ByteSpan data);
File New();
std::string ClassName(std::uint8_t code);
// scalarFields followed by the 41 text names in index order (74 names).
std::vector<std::string> AllFields();
std::vector<TextField> TextFields();

std::string decodeLatin1(common::ByteSpan bytes);
common::ByteVector encodeLatin1(std::string_view text);
// The characters of text that encodeLatin1 writes as "?", each named once in
// the order they first appear: "€ (U+20AC)", or "byte 0xFF" for a byte that is
// not UTF-8.
std::vector<std::string> unstorableCharacters(std::string_view text);
// encodeLatin1, appended to out.
void appendLatin1(common::ByteWriter& out, std::string_view text);

}  // namespace fedata
