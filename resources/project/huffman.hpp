#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"
#include "common/error.hpp"

// The Huffman compression of texture containers, types 0x30FB to 0x35FB (the
// header of stream_header.hpp): an escape byte, then MSB-first bits holding a
// canonical code over bytes, the bytes in that code, and escaped runs of the
// previous byte and literals. Types 0x32FB/0x33FB add one running-sum pass
// over the decoded bytes, 0x34FB/0x35FB two.
namespace resources {

bool isHuffmanType(std::uint16_t type);

// The decoded bytes, exactly as many as the header states.
common::Result<common::ByteVector> decodeHuffman(common::ByteSpan stream);

// A stream of the given Huffman type that decodeHuffman turns back into data,
// no longer than huffmanBound(data.size()).
common::Result<common::ByteVector> encodeHuffman(common::ByteSpan data, std::uint16_t type);

// The longest stream encodeHuffman writes for length bytes: the bytes as
// 8-bit codes, the escaped ones among them, the code table and the header.
std::size_t huffmanBound(std::size_t length);

// The number of running-sum passes a Huffman type adds after decoding.
unsigned huffmanSumPasses(std::uint16_t type);

}  // namespace resources
