#pragma once

#include "common/bytes.hpp"
#include "common/conversion_report.hpp"
#include "common/error.hpp"

// A record of the previous game of the series turned into a ZELK record.
namespace fedata {

// Carries over the car ID, serial, class (by rank and code: A, B, C become
// AAA, AA, A), police flag, the four ratings and all 40 texts in their order, with
// dynamic_stability empty; every other field takes the default the report
// names. Fails on bytes that are not a readable previous-game record, with the
// message of the record parser.
common::Result<common::ConvertedFile> convertPreviousRecord(common::ByteSpan data);

}  // namespace fedata
