#pragma once

#include <string>
#include <vector>

#include "common/bytes.hpp"

namespace common {

// What a conversion from the previous game's files did, in lines a modder
// reads: what it carried over, each default it chose where the old file had
// no value, and each value it could not carry.
struct ConversionReport {
  std::vector<std::string> converted;
  std::vector<std::string> defaults;
  std::vector<std::string> dropped;

  void append(const ConversionReport& other) {
    converted.insert(converted.end(), other.converted.begin(), other.converted.end());
    defaults.insert(defaults.end(), other.defaults.begin(), other.defaults.end());
    dropped.insert(dropped.end(), other.dropped.begin(), other.dropped.end());
  }
};

// A file converted to ZELK's form, and what the conversion did.
struct ConvertedFile {
  ByteVector bytes;
  ConversionReport report;
};

}  // namespace common
