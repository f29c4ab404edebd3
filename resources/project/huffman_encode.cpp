#include <algorithm>
#include <array>
#include <queue>
#include <vector>

#include "resources/project/bit_stream.hpp"
#include "resources/project/huffman.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

using common::ByteSpan;
using common::ByteVector;

constexpr unsigned kMaxLength = 16;
// Runs longer than this are split; the decoder reads numbers up to 2^31.
constexpr std::uint32_t kMaxRun = std::uint32_t{1} << 24;

using lengthTable = std::array<unsigned, 256>;
using countTable = std::array<std::uint64_t, 256>;

// The k of a number of 4 or more: k zero bits, a one bit and k + 2 bits.
unsigned numberPrefix(std::uint32_t value) {
  unsigned k = 1;
  while (value >= (std::uint32_t{1} << (k + 3)) - 4) ++k;
  return k;
}

unsigned numberBits(std::uint32_t value) {
  return value < 4 ? 3 : 2 * numberPrefix(value) + 3;
}

void writeNumber(BitWriter& bits, std::uint32_t value) {
  if (value < 4) {
    bits.write(3, 4 | value);
    return;
  }
  const unsigned k = numberPrefix(value);
  bits.write(k + 1, 1);
  bits.write(k + 2, value - ((std::uint32_t{1} << (k + 2)) - 4));
}

// What the bit stream says after the code table: a byte, an escaped byte, or
// a run of the byte before.
struct token {
  enum kind : std::uint8_t { literal, escaped, run } what;
  std::uint32_t value;
};

// The tokens of bytes, a run taken wherever it costs fewer bits than its bytes
// one by one under the given code lengths.
std::vector<token> tokenize(ByteSpan bytes, std::uint8_t escape, const lengthTable& lengths) {
  std::vector<token> tokens;
  tokens.reserve(bytes.size());
  const auto byteBits = [&](std::uint8_t b) {
    return b == escape ? lengths[escape] + numberBits(0) + 9 : lengths[b];
  };
  const auto oneByOne = [&](std::uint8_t b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      tokens.push_back({b == escape ? token::escaped : token::literal, b});
    }
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint8_t b = bytes[at];
    std::size_t end = at + 1;
    while (end < bytes.size() && bytes[end] == b) ++end;
    oneByOne(b, 1);
    std::size_t repeats = end - at - 1;
    while (repeats > 0) {
      const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(repeats, kMaxRun));
      if (lengths[escape] + numberBits(count) < std::uint64_t{count} * byteBits(b)) {
        tokens.push_back({token::run, count});
      } else {
        oneByOne(b, count);
      }
      repeats -= count;
    }
    at = end;
  }
  return tokens;
}

countTable symbolCounts(const std::vector<token>& tokens, std::uint8_t escape) {
  countTable counts{};
  counts[escape] = 1;  // the end
  for (const token& t : tokens) {
    ++counts[t.what == token::literal ? t.value : escape];
  }
  return counts;
}

// Huffman code lengths of the counted symbols (the escape always among them,
// and a second symbol made up when it is alone, so that the code is complete), none longer than 16
// bits: counts are halved until the tree fits.
lengthTable codeLengths(countTable counts) {
  const auto used = std::ranges::count_if(counts, [](std::uint64_t c) { return c != 0; });
  if (used < 2) {
    const auto first = std::ranges::find_if(counts, [](std::uint64_t c) { return c != 0; });
    counts[static_cast<std::size_t>(first - counts.begin() + 1) % 256] = 1;
  }
  for (;;) {
    // Leaves 0 to 255, inner nodes after them; each node's parent.
    std::vector<std::uint64_t> weight(counts.begin(), counts.end());
    std::vector<std::size_t> parent(256, 0);
    using entry = std::pair<std::uint64_t, std::size_t>;
    std::priority_queue<entry, std::vector<entry>, std::greater<>> queue;
    for (std::size_t i = 0; i < 256; ++i) {
      if (counts[i] != 0) queue.push({counts[i], i});
    }
    while (queue.size() > 1) {
      const auto [w1, a] = queue.top();
      queue.pop();
      const auto [w2, b] = queue.top();
      queue.pop();
      const std::size_t node = weight.size();
      weight.push_back(w1 + w2);
      parent.push_back(0);
      parent[a] = parent[b] = node;
      queue.push({w1 + w2, node});
    }
    const std::size_t root = weight.size() - 1;
    lengthTable lengths{};
    unsigned longest = 0;
    for (std::size_t i = 0; i < 256; ++i) {
      if (counts[i] == 0) continue;
      for (std::size_t n = i; n != root; n = parent[n]) ++lengths[i];
      longest = std::max(longest, lengths[i]);
    }
    if (longest <= kMaxLength) return lengths;
    for (std::uint64_t& c : counts) c = c == 0 ? 0 : c / 2 + 1;
  }
}

struct canonicalCode {
  lengthTable length{};
  std::array<std::uint32_t, 256> value{};
  // The symbols by length, then byte value: the order of the table.
  std::vector<std::uint8_t> order;
  std::array<std::uint32_t, kMaxLength + 1> perLength{};
  unsigned longest = 0;
};

canonicalCode canonical(const lengthTable& lengths) {
  canonicalCode code;
  code.length = lengths;
  for (unsigned b = 0; b < 256; ++b) {
    if (lengths[b] != 0) code.order.push_back(static_cast<std::uint8_t>(b));
  }
  std::ranges::stable_sort(code.order, {}, [&](std::uint8_t b) { return lengths[b]; });
  std::uint32_t next = 0;
  unsigned length = 0;
  for (const std::uint8_t b : code.order) {
    next <<= lengths[b] - length;
    length = lengths[b];
    code.value[b] = next++;
    ++code.perLength[length];
  }
  code.longest = length;
  return code;
}

void writeTable(BitWriter& bits, const canonicalCode& code) {
  for (unsigned length = 1; length <= code.longest; ++length) {
    writeNumber(bits, code.perLength[length]);
  }
  std::array<bool, 256> taken{};
  unsigned position = 255;
  for (const std::uint8_t b : code.order) {
    // At least one step: the first symbol may be 255, where the count starts.
    std::uint32_t steps = 0;
    do {
      position = (position + 1) & 0xFF;
      if (!taken[position]) ++steps;
    } while (position != b);
    taken[b] = true;
    writeNumber(bits, steps - 1);
  }
}

// The inverse of one running-sum pass: each byte less the one before it.
void differences(ByteVector& bytes) {
  for (std::size_t i = bytes.size(); i-- > 1;) {
    bytes[i] = static_cast<std::uint8_t>(bytes[i] - bytes[i - 1]);
  }
}

}  // namespace

std::size_t huffmanBound(std::size_t length) {
  return length + length / 128 + 640;
}

common::Result<ByteVector> encodeHuffman(ByteSpan data, std::uint16_t type) {
  if (!isHuffmanType(type)) return common::fail("expected a Huffman stream type");
  ByteVector bytes(data.begin(), data.end());
  for (unsigned pass = 0; pass < huffmanSumPasses(type); ++pass) differences(bytes);

  countTable byteCounts{};
  for (const std::uint8_t b : bytes) ++byteCounts[b];
  const auto escape =
      static_cast<std::uint8_t>(std::ranges::min_element(byteCounts) - byteCounts.begin());

  // Runs are chosen under flat 8-bit codes first, then again under the code
  // those tokens make.
  lengthTable lengths;
  lengths.fill(8);
  std::vector<token> tokens = tokenize(bytes, escape, lengths);
  lengths = codeLengths(symbolCounts(tokens, escape));
  tokens = tokenize(bytes, escape, lengths);
  const canonicalCode code = canonical(codeLengths(symbolCounts(tokens, escape)));

  BitWriter bits;
  bits.write(8, escape);
  writeTable(bits, code);
  const auto symbol = [&](std::uint8_t b) { bits.write(code.length[b], code.value[b]); };
  for (const token& t : tokens) {
    if (t.what == token::literal) {
      symbol(static_cast<std::uint8_t>(t.value));
      continue;
    }
    symbol(escape);
    writeNumber(bits, t.what == token::run ? t.value : 0);
    if (t.what == token::escaped) bits.write(9, t.value);
  }
  symbol(escape);
  writeNumber(bits, 0);
  bits.write(1, 1);
  return framedStream(type, data.size(), bits.finish(), "Huffman");
}

}  // namespace resources
