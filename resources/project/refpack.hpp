#pragma once

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace resources {

// RefPack, the LZ77 compression of FSH texture containers: a header of 0x10
// 0xFB (or 0x11 0xFB and three skipped bytes) and the decoded length as 24 bits
// big-endian, then commands that append literal bytes and copy earlier output.

// The decoded bytes, exactly as many as the header states; the output never
// grows beyond that length, whatever the commands claim.
common::Result<common::ByteVector> decodeRefPack(common::ByteSpan data);

// A stream that decodeRefPack turns back into data, with the header 0x10 0xFB
// and the length: the cheapest copies and literal runs the encoder finds.
// Inputs of 2^24 bytes or more do not fit the header's length field.
common::Result<common::ByteVector> encodeRefPack(common::ByteSpan data);

// The longest stream encodeRefPack writes for length input bytes, that of
// literal runs alone: length + 6 + one command byte per 112 bytes.
std::size_t refPackBound(std::size_t length);

}  // namespace resources
