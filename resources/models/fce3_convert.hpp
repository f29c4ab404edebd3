#pragma once

#include "common/bytes.hpp"
#include "common/conversion_report.hpp"
#include "common/error.hpp"

// A model of the previous game (FCE3) turned into a ZELK model (FCE4): the
// parts named by the roles the game takes them by, the one shape as both the
// undamaged and the damaged shape, the colours in the ZELK colour sets, the
// dummies and the texture coordinates kept.
namespace resources {

// The FCE4 model of an FCE3 model, with a report of what was carried over,
// each default chosen and each value that could not be carried. Fails, with
// nothing returned, when the bytes are not a whole FCE3 model.
common::Result<common::ConvertedFile> convertPreviousModel(common::ByteSpan fce3);

}  // namespace resources
