#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "common/byte_writer.hpp"
#include "resources/project/pair_tree.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

using common::ByteSpan;
using common::ByteVector;

constexpr std::size_t kMostNodes = 255;

// The data while pairs are replaced: bytes that pairs may take (0 to 255), and
// bytes that are written escaped (kEscaped + byte), which no pair takes: the
// escape itself, and the bytes that became nodes while the data held them.
using symbol = std::uint16_t;
constexpr symbol kEscaped = 256;

struct pairCount {
  symbol first = 0;
  symbol second = 0;
  std::size_t count = 0;
};

// The most frequent pair of neighbouring bytes, counted as replacing them left
// to right would find them: "aaa" holds one pair "aa". counts is room for a
// count per pair, kept between calls.
pairCount mostFrequentPair(const std::vector<symbol>& symbols, std::vector<std::uint32_t>& counts) {
  counts.assign(65536, 0);
  pairCount best;
  bool overlaps = false;
  for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
    const symbol a = symbols[i];
    const symbol b = symbols[i + 1];
    // Of a byte three times, the second pair overlaps the first.
    if ((overlaps && a == b) || a >= kEscaped || b >= kEscaped) {
      overlaps = false;
      continue;
    }
    const std::uint32_t count = ++counts[(std::size_t{a} << 8) | b];
    if (count > best.count) best = {a, b, count};
    overlaps = a == b;
  }
  return best;
}

// Replaces the pair left to right; the number of pairs replaced.
std::size_t replacePair(std::vector<symbol>& symbols, const pairCount& pair, symbol node) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < symbols.size(); ++from) {
    if (from + 1 < symbols.size() && symbols[from] == pair.first &&
        symbols[from + 1] == pair.second) {
      symbols[to++] = node;
      ++from;
    } else {
      symbols[to++] = symbols[from];
    }
  }
  const std::size_t replaced = symbols.size() - to;
  symbols.resize(to);
  return replaced;
}

// The byte that can become a node at the least cost: one that the data no
// longer holds, else the rarest, whose every occurrence then costs an escape
// byte. Never the escape, a byte that a node stands for (it would expand), a
// byte of the pair, or a zero still in the data (an escaped zero ends it).
std::optional<symbol> cheapestNode(const std::array<std::size_t, 256>& literals,
                                   const std::array<bool, 256>& taken, const pairCount& pair) {
  std::optional<symbol> best;
  for (symbol b = 0; b < 256; ++b) {
    if (taken[b] || b == pair.first || b == pair.second || (b == 0 && literals[0] != 0)) continue;
    if (!best || literals[b] < literals[*best]) best = b;
  }
  return best;
}

}  // namespace

std::size_t pairTreeBound(std::size_t length) {
  return length + length / 255 + 14;
}

common::Result<ByteVector> encodePairTree(ByteSpan data, std::uint16_t type) {
  if (!isPairTreeType(type)) return common::fail("expected a pair tree stream type");
  std::array<std::size_t, 256> counts{};
  for (const std::uint8_t b : data) ++counts[b];
  // The escape is never zero (an escaped zero ends the data): the rarest
  // other byte, which is unused whenever one is.
  const auto escape = static_cast<std::uint8_t>(std::min_element(counts.begin() + 1, counts.end()) -
                                                counts.begin());
  std::vector<symbol> symbols(data.begin(), data.end());
  std::array<std::size_t, 256> literals = counts;
  // Bytes that can no longer become nodes.
  std::array<bool, 256> taken{};
  taken[escape] = true;
  literals[escape] = 0;
  for (symbol& s : symbols) {
    if (s == escape) s = kEscaped + escape;
  }

  std::vector<std::array<std::uint8_t, 3>> nodes;
  std::vector<std::uint32_t> pairCounts;
  while (nodes.size() < kMostNodes) {
    const pairCount best = mostFrequentPair(symbols, pairCounts);
    const auto node = cheapestNode(literals, taken, best);
    // A replacement pays once it saves more bytes than its triple and the
    // escapes of the node byte's occurrences cost.
    if (!node || best.count < 4 + literals[*node]) break;
    if (literals[*node] != 0) {
      for (symbol& s : symbols) {
        if (s == *node) s = kEscaped + *node;
      }
      literals[*node] = 0;
    }
    nodes.push_back({static_cast<std::uint8_t>(*node), static_cast<std::uint8_t>(best.first),
                     static_cast<std::uint8_t>(best.second)});
    const std::size_t replaced = replacePair(symbols, best, *node);
    literals[best.first] -= replaced;
    literals[best.second] -= replaced;
    literals[*node] = replaced;
    taken[*node] = taken[best.first] = taken[best.second] = true;
  }

  common::ByteWriter body(symbols.size() + 3 * nodes.size() + 8);
  body.u8(escape);
  body.u8(static_cast<std::uint8_t>(nodes.size()));
  for (const auto& node : nodes) body.bytes(node);
  for (const symbol s : symbols) {
    if (s >= kEscaped) body.u8(escape);
    body.u8(static_cast<std::uint8_t>(s));
  }
  body.u8(escape);
  body.u8(0);
  return framedStream(type, data.size(), body.view(), "pair tree");
}

}  // namespace resources
