#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"
#include "common/error.hpp"

// The byte-pair tree compression of texture containers, types 0x46FB and
// 0x47FB (the header of stream_header.hpp): an escape byte, a node count and
// that many triples of node, left and right byte, then bytes in which a node
// stands for its left then its right byte (each a node again or not), the
// escape for the byte after it (zero ends the data), and any other byte for
// itself.
namespace resources {

bool isPairTreeType(std::uint16_t type);

// The decoded bytes, exactly as many as the header states.
common::Result<common::ByteVector> decodePairTree(common::ByteSpan stream);

// A stream of the given pair-tree type that decodePairTree turns back into
// data: the most frequent pair of bytes replaced by an unused byte, again and
// again while that saves bytes. No longer than pairTreeBound(data.size()).
common::Result<common::ByteVector> encodePairTree(common::ByteSpan data, std::uint16_t type);

// The longest stream encodePairTree writes for length bytes: the bytes, the
// escaped ones twice, the escape, the count, the end and the header.
std::size_t pairTreeBound(std::size_t length);

}  // namespace resources
