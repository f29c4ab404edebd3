#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "fedata/fedata.hpp"

// The previous game's record behind File: chosen by its bytes, read-only.
namespace fedata {

// A record that does not start with ZELK's magic byte but with a car ID and the word 9.
bool isPreviousRecord(common::ByteSpan data);
common::Result<File> parsePrevious(common::ByteSpan data);

// The u16 word or byte at offset of the kept bytes, 0 past their end.
std::uint16_t previousWord(const File& record, std::size_t offset);
std::uint8_t previousByte(const File& record, std::size_t offset);

// The field names such a record holds, named as ZELK's, in listing order.
const std::vector<std::string>& previousFields();
common::Result<std::string> previousGet(const File& record, std::string_view name);
common::Status refusePreviousSet(std::string_view name);

}  // namespace fedata
