#pragma once

#include <cstdint>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace resources {

// RefPack, the LZ77 compression of FSH texture containers: a header of type
// 0x10FB, 0x11FB (a compressed size first), 0x90FB or 0x91FB (sizes 4 bytes
// wide) and the decoded length (stream_header.hpp), then commands that append
// literal bytes and copy earlier output.

bool isRefPackType(std::uint16_t type);

// The decoded bytes, exactly as many as the header states; the output never
// grows beyond that length, whatever the commands claim.
common::Result<common::ByteVector> decodeRefPack(common::ByteSpan data);

// A stream that decodeRefPack turns back into data, with the header 0x10 0xFB
// and the length: the cheapest copies and literal runs the encoder finds.
// Inputs of 2^24 bytes or more do not fit the header's length field.
common::Result<common::ByteVector> encodeRefPack(common::ByteSpan data);

// encodeRefPack's commands behind a header of the given RefPack type.
common::Result<common::ByteVector> encodeRefPackAs(common::ByteSpan data, std::uint16_t type);

// The longest stream encodeRefPack writes for length input bytes, that of
// literal runs alone: length + 6 + one command byte per 112 bytes.
std::size_t refPackBound(std::size_t length);

}  // namespace resources
