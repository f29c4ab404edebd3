#pragma once

#include <string>

#include "common/atomic_write.hpp"
#include "common/bytes.hpp"

// The check of a model that is written as it is made and never held whole:
// the check of a read model needs all of its bytes at once, so the pieces of
// a written one are held to the same rules, with the same messages, here.
namespace resources {

// Hands the pieces of a model on to write, first checking them as a model
// read is checked: the coordinates of the header, every vector of the vector
// tables and every triangle's texture coordinates and corners. header is the
// model's complete header; pieces come in the model's order. A check that
// fails ends the writing with its message behind label.
common::PieceWriter checkedFCEWriter(common::ByteSpan header, std::string label,
                                     const common::PieceWriter& write);

}  // namespace resources
