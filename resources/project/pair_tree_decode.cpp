/*
 * Decodes a stream in one forward pass once its node table has been read and checked.
 * decodePairTree takes the header, the escape byte and the table in that order, and what the
 * reader has left is the body. The table must be free of cycles before anything is expanded,
 * because expansion follows nodes until it meets a byte that is none. The output may not pass the
 * length in the header, and must equal it at the terminator.
 */
#include <array>

#include "common/byte_reader.hpp"
#include "resources/project/pair_tree.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

using common::ByteSpan;
using common::ByteVector;

struct pairTable {
  std::array<bool, 256> isNode{};
  std::array<std::uint8_t, 256> left{};
  std::array<std::uint8_t, 256> right{};
};

// Whether node reaches itself through the nodes it expands into; state marks
// nodes being followed (1) and nodes known to end (2).
bool reachesItself(const pairTable& table, std::uint8_t node,
                   std::array<std::uint8_t, 256>& state) {
  if (!table.isNode[node] || state[node] == 2) return false;
  if (state[node] == 1) return true;
  state[node] = 1;
  if (reachesItself(table, table.left[node], state) ||
      reachesItself(table, table.right[node], state)) {
    return true;
  }
  // Set only after both halves have ended, so a node shared by several others is followed once.
  state[node] = 2;
  return false;
}

common::Result<pairTable> readTable(common::ByteReader& in) {
  const auto count = in.u8();
  if (!count) return common::fail("truncated pair tree header");
  pairTable table;
  for (unsigned i = 0; i < *count; ++i) {
    const auto triple = in.bytes(3);
    if (!triple) return common::fail("truncated pair tree table");
    // A node listed twice keeps the pair of its last triple.
    table.isNode[(*triple)[0]] = true;
    table.left[(*triple)[0]] = (*triple)[1];
    table.right[(*triple)[0]] = (*triple)[2];
  }
  // The check waits for the whole table, since a triple may name a node that a later triple
  // defines.
  std::array<std::uint8_t, 256> state{};
  for (unsigned node = 0; node < 256; ++node) {
    if (reachesItself(table, static_cast<std::uint8_t>(node), state)) {
      return common::failf("pair tree node 0x{:02x} refers to itself", node);
    }
  }
  return table;
}

// Appends the bytes a node stands for. Nodes never reach themselves, so no
// more than 256 wait on the stack at once.
bool expand(const pairTable& table, std::uint8_t node, std::size_t length, ByteVector& out) {
  std::array<std::uint8_t, 257> stack;
  std::size_t waiting = 0;
  stack[waiting++] = node;
  while (waiting > 0) {
    std::uint8_t b = stack[--waiting];
    while (table.isNode[b]) {
      // The right byte waits while the left is followed, which keeps the output in order. With
      // 0x80 for (0x81, c) and 0x81 for (a, b), c and then b are pushed, and a, b, c come out.
      stack[waiting++] = table.right[b];
      b = table.left[b];
    }
    // length limits the whole output, not just the part this node adds.
    if (out.size() == length) return false;
    out.push_back(b);
  }
  return true;
}

}  // namespace

bool isPairTreeType(std::uint16_t type) {
  // The mask drops bits 8 and 15, so 0x47FB becomes 0x46FB and matches.
  return (type & 0x7EFF) == 0x46FB;
}

common::Result<ByteVector> decodePairTree(ByteSpan stream) {
  if (!isPairTreeType(streamType(stream))) return common::fail("expected a pair tree stream");
  const auto header = readStreamHeader(stream, "pair tree");
  if (!header) return std::unexpected(header.error());
  common::ByteReader in(stream.subspan(header->length));
  const auto escape = in.u8();
  if (!escape) return common::fail("truncated pair tree header");
  const auto table = readTable(in);
  if (!table) return std::unexpected(table.error());

  const std::size_t length = header->unpackedSize;
  const auto tooLong = [&] {
    return common::failf("pair tree output exceeds header length {}", length);
  };
  const ByteSpan body = in.rest();
  ByteVector out;
  // Capped by the body's size, so a short stream with a huge stated length reserves little; the
  // vector still grows when nodes expand further.
  out.reserve(std::min(length, body.size() * 4));
  for (std::size_t at = 0; at < body.size(); ++at) {
    const std::uint8_t b = body[at];
    // Tested before the table, so the escape keeps its meaning here even if a triple names it as a
    // node. Inside expand it is an ordinary byte.
    if (b == *escape) {
      if (++at == body.size()) break;
      if (body[at] == 0) {
        if (out.size() != length) {
          return common::failf("pair tree length {} does not match header {}", out.size(), length);
        }
        return out;
      }
      if (out.size() == length) return tooLong();
      out.push_back(body[at]);
    } else if (table->isNode[b]) {
      if (!expand(*table, b, length, out)) return tooLong();
    } else {
      if (out.size() == length) return tooLong();
      out.push_back(b);
    }
  }
  return common::fail("missing pair tree terminator");
}

}  // namespace resources
