/*
 * Turns a Huffman stream back into bytes: header, escape byte, code lengths, symbol list, coded
 * data, then the running sums. One BitReader passes through these steps and each starts at the bit
 * where the last stopped, so their order is fixed. readLengths fills the limits, deltas and count
 * of the code table, readSymbols needs that count to list the bytes, and symbol uses both for each
 * code. A failure in any step ends decoding with its error.
 */
#include <array>

#include "resources/project/bit_stream.hpp"
#include "resources/project/huffman.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

using common::ByteSpan;
using common::ByteVector;

constexpr char kTruncated[] = "truncated Huffman stream";
// Equal to the width of BitReader::peek16, against which the limits are compared.
constexpr unsigned kMaxLength = 16;
// Longer numbers than this state more bytes than any header allows.
constexpr unsigned kMaxNumberPrefix = 28;

// The variable-length numbers of the stream: 1 and two bits for 0 to 3; else
// k zero bits, a one bit and k + 2 bits v for v + 2^(k+2) - 4.
common::Result<std::uint32_t> number(BitReader& bits) {
  std::uint32_t bit = 0;
  if (!bits.read(1, bit)) return common::fail(kTruncated);
  std::uint32_t value = 0;
  if (bit == 1) {
    if (!bits.read(2, value)) return common::fail(kTruncated);
    return value;
  }
  // Starts at 1 because the zero bit read above is the first of the prefix.
  unsigned k = 1;
  for (;;) {
    if (!bits.read(1, bit)) return common::fail(kTruncated);
    if (bit == 1) break;
    if (++k > kMaxNumberPrefix) return common::fail("Huffman number is too long");
  }
  if (!bits.read(k + 2, value)) return common::fail(kTruncated);
  // The offset makes the ranges follow on: bits 0, 1, 101 have k = 1 and v = 5, giving 5 + 8 - 4 =
  // 9. That prefix covers 4 to 11, and k = 2 begins at 12. The prefix limit of 28 keeps the read
  // at 30 bits and the shift inside 32.
  return value + (std::uint32_t{1} << (k + 2)) - 4;
}

// The canonical code: for each length the first 16-bit value past its codes
// (limit) and what turns a code of that length into an index of symbols.
struct code {
  // Indexed by code length, so entry 0 is unused. A length without codes has limit 0, which makes
  // symbol step over it.
  std::array<std::uint32_t, kMaxLength + 2> limit{};
  std::array<std::uint32_t, kMaxLength + 2> delta{};
  std::array<std::uint8_t, 256> symbols{};
  std::uint32_t count = 0;
};

// With one code of length 1 and two of length 2, limit[1] is 0x8000 and delta[1] is 0; then base
// is 2, delta[2] is 2 - 1 = 1 and base ends at 4, which fills the code space. The codes 0, 10 and
// 11 thus get indexes 0, 1 and 2.
common::Status readLengths(BitReader& bits, code& table) {
  std::uint32_t base = 0;
  for (unsigned length = 1;; ++length) {
    if (length > kMaxLength) return common::fail("Huffman code table never ends");
    base *= 2;
    table.delta[length] = base - table.count;
    const auto count = number(bits);
    if (!count) return std::unexpected(count.error());
    if (*count > 256 - table.count)
      return common::fail("Huffman code table has more than 256 codes");
    table.count += *count;
    base += *count;
    if (base > (std::uint32_t{1} << length)) {
      return common::fail("Huffman code lengths overfill the code space");
    }
    table.limit[length] = *count != 0 ? (base << (kMaxLength - length)) & 0xFFFF : 0;
    // A masked limit of 0 means the codes fill the space exactly, the one way the table ends well.
    // 0x10000 lies above any 16-bit peek, so the search in symbol stops at this length at the
    // latest.
    if (*count != 0 && table.limit[length] == 0) {
      table.limit[length] = 0x10000;
      return {};
    }
  }
}

// Each symbol is the d-th byte not yet taken after the one before it.
common::Status readSymbols(BitReader& bits, code& table) {
  std::array<bool, 256> taken{};
  // Starting at 255 makes the first step land on byte 0.
  unsigned position = 255;
  for (std::uint32_t i = 0; i < table.count; ++i) {
    const auto step = number(bits);
    if (!step) return std::unexpected(step.error());
    // 256 - i bytes are still free, so the remainder spares whole rounds and is never taken by
    // zero. Numbers 65, 0 and 1 give the bytes 65, 66 and 68.
    std::uint32_t left = *step % (256 - i) + 1;
    while (left > 0) {
      position = (position + 1) & 0xFF;
      if (!taken[position]) --left;
    }
    taken[position] = true;
    table.symbols[i] = static_cast<std::uint8_t>(position);
  }
  return {};
}

common::Result<std::uint8_t> symbol(BitReader& bits, const code& table) {
  // Near the end the peek is filled with zeros, so a length is still found; the read below then
  // fails if too few bits are left.
  const std::uint32_t peek = bits.peek16();
  unsigned length = 1;
  while (peek >= table.limit[length]) ++length;
  std::uint32_t value = 0;
  if (!bits.read(length, value)) return common::fail(kTruncated);
  const std::uint32_t index = value - table.delta[length];
  // The first comparison catches an index that wrapped below zero.
  if (value < table.delta[length] || index >= table.count) {
    return common::fail("invalid Huffman code");
  }
  return table.symbols[index];
}

common::Status decodeSymbols(BitReader& bits, const code& table, std::uint8_t escape,
                             std::size_t length, ByteVector& out) {
  const auto tooLong = [&] {
    return common::failf("Huffman output exceeds header length {}", length);
  };
  // Only the end mark leaves this loop with success; reaching the header's length does not.
  for (;;) {
    const auto next = symbol(bits, table);
    if (!next) return std::unexpected(next.error());
    if (*next != escape) {
      if (out.size() == length) return tooLong();
      out.push_back(*next);
      continue;
    }
    const auto run = number(bits);
    if (!run) return std::unexpected(run.error());
    // A run repeats the last byte written: "A", escape and 3 give three more. Run 0 is followed by
    // a bit, 1 for the end and 0 for an 8-bit literal, the way to write the escape byte itself.
    if (*run > 0) {
      if (out.empty()) return common::fail("Huffman run before any byte");
      if (*run > length - out.size()) return tooLong();
      out.insert(out.end(), *run, out.back());
      continue;
    }
    std::uint32_t end = 0;
    if (!bits.read(1, end)) return common::fail(kTruncated);
    if (end == 1) return {};
    std::uint32_t literal = 0;
    if (!bits.read(8, literal)) return common::fail(kTruncated);
    if (out.size() == length) return tooLong();
    out.push_back(static_cast<std::uint8_t>(literal));
  }
}

void runningSum(ByteVector& bytes) {
  std::uint8_t sum = 0;
  // Sums wrap at 256: 5, 1, 255 become 5, 6, 5.
  for (std::uint8_t& byte : bytes) byte = sum = static_cast<std::uint8_t>(sum + byte);
}

}  // namespace

bool isHuffmanType(std::uint16_t type) {
  // The mask drops bits 8 and 15, so 0x31FB and 0xB0FB count as 0x30FB.
  const unsigned kind = type & 0x7EFF;
  return kind == 0x30FB || kind == 0x32FB || kind == 0x34FB;
}

unsigned huffmanSumPasses(std::uint16_t type) {
  // Takes bits 1 and 2 of the high byte: 0x30 gives 0, 0x32 gives 1 and 0x34 gives 2.
  return ((type >> 8) & 0x06) / 2;
}

common::Result<ByteVector> decodeHuffman(ByteSpan stream) {
  if (!isHuffmanType(streamType(stream))) return common::fail("expected a Huffman stream");
  const auto header = readStreamHeader(stream, "Huffman");
  if (!header) return std::unexpected(header.error());
  // The escape byte follows the header, so at least one byte more is needed.
  if (stream.size() <= header->length) return common::fail("truncated Huffman header");
  const std::uint8_t escape = stream[header->length];
  BitReader bits(stream.subspan(header->length + 1));

  code table;
  if (auto lengths = readLengths(bits, table); !lengths) return std::unexpected(lengths.error());
  if (auto symbols = readSymbols(bits, table); !symbols) return std::unexpected(symbols.error());
  ByteVector out;
  // The output grows as decoded: a short hostile stream claiming much makes
  // little before it fails.
  out.reserve(std::min(header->unpackedSize, stream.size() * 8));
  if (auto decoded = decodeSymbols(bits, table, escape, header->unpackedSize, out); !decoded) {
    return std::unexpected(decoded.error());
  }
  // decodeSymbols refuses too many bytes, but an early end mark can leave too few.
  if (out.size() != header->unpackedSize) {
    return common::failf("Huffman length {} does not match header {}", out.size(),
                         header->unpackedSize);
  }
  for (unsigned pass = 0; pass < huffmanSumPasses(header->type); ++pass) runningSum(out);
  return out;
}

}  // namespace resources
