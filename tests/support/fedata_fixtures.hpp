#pragma once

// Fixtures for the fedata command tests: records and archives built by hand,
// independently of the code under test, and a look at a whole folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_support.hpp"

namespace testing_support {

// The records of the two cars of the studio tests' installation.
inline FedataFields viper() {
  return {.carId = "VIPR",
          .serial = 7,
          .carClass = 1,
          .price = 150000,
          .manufacturer = "Dodge",
          .carName = "Viper GTS"};
}

inline FedataFields diablo() {
  return {.carId = "DIAB",
          .serial = 8,
          .carClass = 0,
          .price = 250000,
          .manufacturer = "Lamborghini",
          .carName = "Diablo SV"};
}

inline constexpr std::size_t kFedataFixedSize = 960;
inline constexpr int kFedataTextCount = 41;

// The 74 field names in listing order: 33 stored in the fixed block, then the
// 41 texts in table order.
inline const std::vector<std::string>& fedataFieldNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list = {"car_id",
                                     "serial",
                                     "class",
                                     "police",
                                     "bonus",
                                     "upgradable",
                                     "dlc",
                                     "roof",
                                     "engine_location",
                                     "price",
                                     "upgrade_1_price",
                                     "upgrade_2_price",
                                     "upgrade_3_price"};
    for (const char* category : {"acceleration", "top_speed", "handling", "braking", "overall"}) {
      const std::string rating = std::string("rating_") + category;
      for (const char* suffix : {"", "_1", "_2", "_3"}) list.push_back(rating + suffix);
    }
    for (const char* text : {"manufacturer",
                             "model",
                             "car_name",
                             "price_text",
                             "status",
                             "weight",
                             "weight_distribution",
                             "length",
                             "width",
                             "height",
                             "engine",
                             "displacement",
                             "hp",
                             "torque",
                             "max_engine_speed",
                             "brakes",
                             "tires",
                             "dynamic_stability",
                             "top_speed",
                             "accel_0_to_60",
                             "accel_0_to_100",
                             "transmission",
                             "gearbox"}) {
      list.push_back(text);
    }
    for (int i = 1; i <= 8; ++i) list.push_back("history_" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) list.push_back("color_" + std::to_string(i));
    return list;
  }();
  return names;
}

// The values a new record shows for every field name.
inline std::map<std::string, std::string> fedataTemplateValues() {
  std::map<std::string, std::string> values;
  for (const std::string& name : fedataFieldNames()) values[name] = "";
  for (std::size_t i = 1; i < 33; ++i) values[fedataFieldNames()[i]] = "0";
  values["class"] = "AAA";
  values["police"] = "no";
  values["bonus"] = "no";
  values["upgradable"] = "yes";
  values["dlc"] = "no";
  values["roof"] = "solid";
  values["engine_location"] = "front";
  return values;
}

// The fixed block of a new record: all zero but magic 4 at byte 0, 10 at byte
// 904 and the text count 41 at 958.
inline std::string fedataTemplateBlock() {
  std::string block(kFedataFixedSize, '\0');
  block[0] = 4;
  block[904] = 10;
  block.replace(958, 2, le16(kFedataTextCount));
  return block;
}

// Overwrites the bytes of a fixed block at offset.
inline void putAt(std::string& block, std::size_t offset, std::string_view bytes) {
  block.replace(offset, bytes.size(), bytes);
}

// A record in the layout the program writes: the fixed block with text count
// 41, 41 offsets, then each text (Latin-1 bytes) and a NUL in index order.
// Indexes missing from texts are empty.
inline std::string fedataRecord(std::string fixed, const std::map<int, std::string>& texts = {}) {
  fixed.replace(958, 2, le16(kFedataTextCount));
  std::string offsets;
  std::string strings;
  const std::size_t dataStart = kFedataFixedSize + 4 * kFedataTextCount;
  for (int i = 0; i < kFedataTextCount; ++i) {
    offsets += le32(static_cast<std::uint32_t>(dataStart + strings.size()));
    const auto it = texts.find(i);
    if (it != texts.end()) strings += it->second;
    strings.push_back('\0');
  }
  return fixed + offsets + strings;
}

// The same values in a layout the program never writes: a padding byte, then
// the texts from last to first, all empty texts sharing one NUL byte.
inline std::string fedataRecordReordered(std::string fixed,
                                         const std::map<int, std::string>& texts = {}) {
  fixed.replace(958, 2, le16(kFedataTextCount));
  const std::size_t dataStart = kFedataFixedSize + 4 * kFedataTextCount;
  std::string strings = "\x7f";
  std::vector<std::uint32_t> at(kFedataTextCount);
  const std::uint32_t sharedEmpty = static_cast<std::uint32_t>(dataStart + strings.size());
  strings.push_back('\0');
  for (int i = kFedataTextCount - 1; i >= 0; --i) {
    const auto it = texts.find(i);
    const auto slot = static_cast<std::size_t>(i);
    if (it == texts.end() || it->second.empty()) {
      at[slot] = sharedEmpty;
      continue;
    }
    at[slot] = static_cast<std::uint32_t>(dataStart + strings.size());
    strings += it->second;
    strings.push_back('\0');
  }
  std::string offsets;
  for (const std::uint32_t offset : at) offsets += le32(offset);
  return fixed + offsets + strings;
}

// The entries (name, data) of a BIGF archive in directory order.
inline std::vector<std::pair<std::string, std::string>> archiveEntries(std::string_view archive) {
  const auto word = [&](std::size_t at) {
    if (at + 4 > archive.size()) throw std::runtime_error("archive too short");
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = (value << 8) | static_cast<unsigned char>(archive[at + i]);
    return value;
  };
  if (archive.substr(0, 4) != "BIGF") throw std::runtime_error("not a BIGF archive");
  const std::uint32_t count = word(8);
  std::vector<std::pair<std::string, std::string>> entries;
  std::size_t position = 16;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = word(position);
    const std::uint32_t size = word(position + 4);
    const std::size_t nameEnd = archive.find('\0', position + 8);
    if (nameEnd == std::string_view::npos || std::size_t{offset} + size > archive.size()) {
      throw std::runtime_error("bad archive directory");
    }
    entries.emplace_back(std::string(archive.substr(position + 8, nameEnd - position - 8)),
                         std::string(archive.substr(offset, size)));
    position = nameEnd + 1;
  }
  return entries;
}

// Every regular file below folder, keyed by its path relative to folder.
inline std::map<std::string, std::string> folderFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) {
      files[std::filesystem::relative(item.path(), folder).generic_string()] =
          readText(item.path());
    }
  }
  return files;
}

// Empty when the two byte strings are equal; else where they first differ,
// by archive entry when both are archives.
inline std::string bytesDifference(std::string_view actual, std::string_view expected) {
  if (actual == expected) return "";
  if (actual.starts_with("BIGF") && expected.starts_with("BIGF")) {
    try {
      const auto got = archiveEntries(actual);
      const auto want = archiveEntries(expected);
      for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i].first != want[i].first) {
          return "entry " + std::to_string(i) + " is " + got[i].first + ", expected " +
                 want[i].first;
        }
        if (got[i].second != want[i].second) {
          return "entry " + got[i].first + ": " + bytesDifference(got[i].second, want[i].second);
        }
      }
      if (got.size() != want.size()) {
        return std::to_string(got.size()) + " entries, expected " + std::to_string(want.size());
      }
    } catch (const std::exception&) {
      // Compare the plain bytes below.
    }
  }
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const auto byteAt = [](std::string_view bytes, std::size_t i) {
    return i < bytes.size() ? std::to_string(static_cast<unsigned char>(bytes[i])) : "end";
  };
  return std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size()) +
         "; first difference at " + std::to_string(at) + ": " + byteAt(actual, at) + ", expected " +
         byteAt(expected, at);
}

// Empty when both maps hold the same files with the same bytes; else the
// first difference.
inline std::string filesDifference(const std::map<std::string, std::string>& actual,
                                   const std::map<std::string, std::string>& expected) {
  for (const auto& [name, bytes] : expected) {
    const auto it = actual.find(name);
    if (it == actual.end()) return name + " is missing";
    if (const std::string difference = bytesDifference(it->second, bytes); !difference.empty()) {
      return name + ": " + difference;
    }
  }
  for (const auto& item : actual) {
    if (!expected.contains(item.first)) return item.first + " should not exist";
  }
  return "";
}

// A fedata record of the previous game of the series, laid out by hand: the
// car ID, u16 words (9 at 0x04, class 0x0A, police 0x10, serial 0x18), the
// acceleration, top speed, handling and braking bytes at 0x28, an unknown byte
// at 0x2C and word at 0x2D, forty text offsets from 0x2F, then the texts
// (Latin-1 bytes, each with a NUL) from 0xCF. Texts missing from the end are
// empty. With size set, the last text is padded with blanks to that size.
inline constexpr std::size_t kPreviousFedataHeaderSize = 0xCF;
inline constexpr int kPreviousFedataTextCount = 40;

struct PreviousFedata {
  std::string carId = "AMD7";
  std::uint16_t carClass = 0;  // A 0, B 1, C 2
  std::uint16_t police = 0;
  std::uint16_t serial = 0;
  std::string ratings = std::string(4, '\0');
  std::uint8_t unknownByte = 0;
  std::uint16_t unknownWord = 0;
  std::vector<std::string> texts{};
  std::size_t size = 0;
};

inline std::string previousFedataRecord(const PreviousFedata& car) {
  std::string header(kPreviousFedataHeaderSize, '\0');
  putAt(header, 0x00, car.carId.substr(0, 4));
  putAt(header, 0x04, le16(9));
  putAt(header, 0x0A, le16(car.carClass));
  putAt(header, 0x10, le16(car.police));
  putAt(header, 0x18, le16(car.serial));
  putAt(header, 0x28, car.ratings.substr(0, 4));
  header[0x2C] = static_cast<char>(car.unknownByte);
  putAt(header, 0x2D, le16(car.unknownWord));
  std::vector<std::string> texts = car.texts;
  texts.resize(kPreviousFedataTextCount);
  std::size_t length = kPreviousFedataHeaderSize;
  for (const std::string& text : texts) length += text.size() + 1;
  if (car.size != 0) {
    if (car.size < length) throw std::logic_error("previous-game texts exceed the record size");
    texts.back() += std::string(car.size - length, ' ');
  }
  std::string strings;
  for (int i = 0; i < kPreviousFedataTextCount; ++i) {
    putAt(header, 0x2F + 4 * static_cast<std::size_t>(i),
          le32(static_cast<std::uint32_t>(kPreviousFedataHeaderSize + strings.size())));
    strings += texts[static_cast<std::size_t>(i)];
    strings.push_back('\0');
  }
  return header + strings;
}

// The ZELK names of the previous game's 40 texts, in its order: ZELK's
// without dynamic_stability.
inline std::vector<std::string> previousFedataTextNames() {
  std::vector<std::string> names(fedataFieldNames().end() - kFedataTextCount,
                                 fedataFieldNames().end());
  names.erase(names.begin() + 17);
  return names;
}

// The texts of a real-shaped previous-game car (an Aston Martin DB7) in one
// language; Latin-1 bytes.
inline std::vector<std::string> previousFedataTexts(std::string_view language) {
  const std::string name = language == "fre"   ? "Aston Martin DB7 Coup\xE9"
                           : language == "ger" ? "Aston Martin DB7 Gr\xFCn"
                                               : "Aston Martin DB7";
  return {"Aston Martin",
          "DB7",
          name,
          "$140,000",
          "New",
          "1750 kg",
          "49/51",
          "4646 mm",
          "1830 mm",
          "1268 mm",
          "I6",
          "3.2 l",
          "335 hp",
          "361 lb-ft",
          "6000 rpm",
          "Discs",
          "Pirelli",
          "165 mph",
          "5.7 s",
          "13.4 s",
          "Rear",
          "5-speed",
          "1994",
          "",
          "",
          "",
          "",
          "",
          "",
          "",
          "Red",
          "Blue",
          "Green",
          "Black",
          "Silver",
          "White",
          "Gold",
          "Grey",
          "Bronze",
          "Yellow"};
}

// The sizes of the real car's seven records, 459 to 711 bytes, by language.
inline const std::map<std::string, std::size_t>& previousFedataSizes() {
  static const std::map<std::string, std::size_t> sizes = {{"eng", 697}, {"bri", 689}, {"fre", 711},
                                                           {"ger", 702}, {"ita", 655}, {"spa", 630},
                                                           {"swe", 459}};
  return sizes;
}

// The real car's record of one language: class A, not police, serial 71,
// ratings 7, 8, 6, 7, the unknown byte 0x03 and word 0x0102 kept.
inline std::string previousFedataCar(const std::string& language) {
  return previousFedataRecord({.carId = "AMD7",
                               .carClass = 0,
                               .police = 0,
                               .serial = 71,
                               .ratings = "\x07\x08\x06\x07",
                               .unknownByte = 3,
                               .unknownWord = 0x0102,
                               .texts = previousFedataTexts(language),
                               .size = previousFedataSizes().at(language)});
}

}  // namespace testing_support
