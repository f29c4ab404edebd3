#include <algorithm>
#include <array>
#include <vector>

#include "common/byte_writer.hpp"
#include "resources/project/pair_tree.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

using common::ByteSpan;
using common::ByteVector;

// A replacement pays once the pair occurs more often than its triple is long.
constexpr std::size_t kLeastPairs = 4;
constexpr std::size_t kMostNodes = 255;

struct pairCount {
  std::uint16_t pair = 0;
  std::size_t count = 0;
};

// The most frequent pair of neighbouring bytes, counted as replacing them left
// to right would find them: "aaa" holds one pair "aa".
pairCount mostFrequentPair(const ByteVector& bytes) {
  std::vector<std::uint32_t> counts(65536, 0);
  bool overlaps = false;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    // Of a byte three times, the second pair overlaps the first.
    if (overlaps && bytes[i] == bytes[i + 1]) {
      overlaps = false;
      continue;
    }
    ++counts[static_cast<std::uint16_t>((bytes[i] << 8) | bytes[i + 1])];
    overlaps = bytes[i] == bytes[i + 1];
  }
  const auto best = std::ranges::max_element(counts);
  return {static_cast<std::uint16_t>(best - counts.begin()), *best};
}

void replacePair(ByteVector& bytes, std::uint16_t pair, std::uint8_t node) {
  const auto first = static_cast<std::uint8_t>(pair >> 8);
  const auto second = static_cast<std::uint8_t>(pair);
  std::size_t to = 0;
  for (std::size_t from = 0; from < bytes.size(); ++from) {
    if (from + 1 < bytes.size() && bytes[from] == first && bytes[from + 1] == second) {
      bytes[to++] = node;
      ++from;
    } else {
      bytes[to++] = bytes[from];
    }
  }
  bytes.resize(to);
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
  std::vector<std::uint8_t> free;
  for (unsigned b = 0; b < 256; ++b) {
    if (counts[b] == 0 && b != escape) free.push_back(static_cast<std::uint8_t>(b));
  }

  ByteVector bytes(data.begin(), data.end());
  std::vector<std::array<std::uint8_t, 3>> nodes;
  while (nodes.size() < std::min(free.size(), kMostNodes)) {
    const pairCount best = mostFrequentPair(bytes);
    if (best.count < kLeastPairs) break;
    const std::uint8_t node = free[nodes.size()];
    nodes.push_back(
        {node, static_cast<std::uint8_t>(best.pair >> 8), static_cast<std::uint8_t>(best.pair)});
    replacePair(bytes, best.pair, node);
  }

  common::ByteWriter body(bytes.size() + 3 * nodes.size() + 8);
  body.u8(escape);
  body.u8(static_cast<std::uint8_t>(nodes.size()));
  for (const auto& node : nodes) body.bytes(node);
  for (const std::uint8_t b : bytes) {
    if (b == escape) body.u8(escape);
    body.u8(b);
  }
  body.u8(escape);
  body.u8(0);
  return framedStream(type, data.size(), body.view(), "pair tree");
}

}  // namespace resources
