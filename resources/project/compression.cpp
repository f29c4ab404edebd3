/*
 * Maps a stream's 16-bit type, or the name in a manifest, to one row of a fixed table that holds
 * the matching decoder and encoder. Lookups return pointers into that table, which stay valid for
 * the whole run, or null when no row fits. decompress chains the lookup and the row's decoder, and
 * hands the row back with the bytes so that a caller can encode in the same way.
 */
#include "resources/project/compression.hpp"

#include <algorithm>
#include <array>

#include "resources/project/huffman.hpp"
#include "resources/project/pair_tree.hpp"
#include "resources/project/project.hpp"
#include "resources/project/refpack.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

// RefPack has to stay first, as compressionNamed returns the front row for an empty name.
constexpr std::array<compressionKind, 3> kCompressions = {{
    {.Name = "refpack",
     .StoredName = kOriginalRefPackName,
     .PlainType = 0x10FB,
     .matches = isRefPackType,
     .decode = decodeRefPack,
     .encode = encodeRefPackAs},
    {.Name = "huffman",
     .StoredName = "original.huffman",
     .PlainType = 0x30FB,
     .matches = isHuffmanType,
     .decode = decodeHuffman,
     .encode = encodeHuffman},
    {.Name = "pair-tree",
     .StoredName = "original.pairtree",
     .PlainType = 0x46FB,
     .matches = isPairTreeType,
     .decode = decodePairTree,
     .encode = encodePairTree},
}};

}  // namespace

std::span<const compressionKind> Compressions() {
  return kCompressions;
}

const compressionKind* compressionOf(common::ByteSpan stream) {
  const std::uint16_t type = streamType(stream);
  const auto found = std::ranges::find_if(
      kCompressions, [type](const compressionKind& kind) { return kind.matches(type); });
  return found == kCompressions.end() ? nullptr : &*found;
}

const compressionKind* compressionNamed(std::string_view name) {
  if (name.empty()) return &kCompressions.front();
  // The match is exact, letter case included.
  const auto found = std::ranges::find(kCompressions, name, &compressionKind::Name);
  return found == kCompressions.end() ? nullptr : &*found;
}

common::Result<decompressed> decompress(common::ByteSpan stream) {
  const compressionKind* kind = compressionOf(stream);
  if (kind == nullptr) return common::fail("expected SHPI or EA RefPack stream");
  auto bytes = kind->decode(stream);
  if (!bytes) return std::unexpected(bytes.error());
  return decompressed{.bytes = std::move(*bytes), .kind = kind};
}

}  // namespace resources
