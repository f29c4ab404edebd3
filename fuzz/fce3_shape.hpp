#pragma once

#include <algorithm>

#include "common/bytes.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"

namespace fuzz {

// The input with the words that make it an FCE3 model: the first word, at
// most 2^20 vertices, one art, the vertex table first and the normals after
// it; the input must hold an FCE3 header.
inline common::ByteVector shapedAsFCE3(common::ByteSpan input) {
  common::ByteVector shaped(input.begin(), input.end());
  const std::uint32_t vertexCount =
      std::min<std::uint32_t>(resources::fceU32(shaped, resources::kFCE3VertexCount), 1u << 20);
  resources::fcePut(shaped, 0, 0x026C0020);
  resources::fcePut(shaped, resources::kFCE3VertexCount, vertexCount);
  resources::fcePut(shaped, resources::kFCE3Arts, 1);
  resources::fcePut(shaped, resources::kFCE3VertexTable, 0);
  resources::fcePut(shaped, resources::kFCE3NormalTable, 12 * vertexCount);
  return shaped;
}

}  // namespace fuzz
