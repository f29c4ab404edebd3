#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"

// The compressions a texture container may be stored in, one row each: how
// its streams are recognised, decoded and encoded again. Extraction,
// validation, packing and the studio find a stream's compression here and
// never test a stream's magic themselves.
namespace resources {

struct compressionKind {
  // The manifest's "compression"; RefPack's is left out of manifests, whose
  // projects it served before the others existed.
  std::string_view Name;
  // The project file that keeps the stream exactly as it was read.
  std::string_view StoredName;
  // The header type of a stream compressed anew when the stored stream, whose
  // type it would take, is gone.
  std::uint16_t PlainType = 0;
  // Whether a stream of this 16-bit type is of this compression.
  bool (*matches)(std::uint16_t type) = nullptr;
  // The decoded bytes of a stream, exactly as many as its header states.
  common::Result<common::ByteVector> (*decode)(common::ByteSpan stream) = nullptr;
  // A stream with the given type's header that decode turns back into data.
  common::Result<common::ByteVector> (*encode)(common::ByteSpan data, std::uint16_t type) = nullptr;
};

std::span<const compressionKind> Compressions();
// The compression of a stream by its type; none when no row knows it.
const compressionKind* compressionOf(common::ByteSpan stream);
// The compression a manifest names; the empty name is RefPack's.
const compressionKind* compressionNamed(std::string_view name);

struct decompressed {
  common::ByteVector bytes{};
  const compressionKind* kind = nullptr;
};

// The decoded bytes of a stream of any compression, and which one it is;
// "expected SHPI or EA RefPack stream" when it is of none.
common::Result<decompressed> decompress(common::ByteSpan stream);

}  // namespace resources
