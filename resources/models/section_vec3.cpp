// "vec3": a table of little-endian 32-bit float triples as a JSON array of
// [x, y, z] arrays.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/byte_reader.hpp"
#include "resources/project/section_encodings.hpp"
#include "resources/project/section_json.hpp"

namespace resources {

namespace {

// Three coordinates of 4 bytes each.
constexpr std::size_t kVectorSize = 12;

}  // namespace

common::Result<common::ByteVector> exportVec3(common::ByteSpan data) {
  common::JsonWriter writer;
  writer.beginArray();
  common::ByteReader reader(data);
  // Only whole vectors are read: 30 bytes give two, and the 6 left over are ignored. The condition
  // also means that the reads below find their bytes, so the fallback 0 does not come into play.
  while (reader.remaining() >= kVectorSize) {
    writer.beginArray();
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (auto written = writeFloat32(writer, reader.f32le().value_or(0)); !written) {
        return std::unexpected(written.error());
      }
    }
    writer.endArray();
  }
  writer.endArray();
  return finishDocument(writer);
}

common::Result<common::ByteVector> importVec3(common::ByteSpan json) {
  const auto document = readSectionJSON(json);
  if (!document) return std::unexpected(document.error());
  if (!document->is_array()) {
    return common::failf("expected an array of vectors, found {}", describe(*document));
  }
  // The size is fixed by the number of entries, two vectors taking 24 bytes, and each value is
  // then written at its own offset.
  common::ByteVector out(document->size() * kVectorSize);
  for (std::size_t n = 0; n < document->size(); ++n) {
    const sectionJSON& vector = (*document)[n];
    if (!vector.is_array()) {
      return common::failf("vector {}: expected an array of numbers, found {}", n,
                           describe(vector));
    }
    // Missing coordinates stay 0; those past the third are ignored.
    for (std::size_t axis = 0; axis < 3 && axis < vector.size(); ++axis) {
      const auto value = float32Value(vector[axis]);
      if (!value) return common::failf("vector {}: {}", n, value.error().message);
      // The bits of the float are stored as they are, so negative zero keeps its sign. Axis 2 of
      // vector 1 goes to offset 12 + 8 = 20.
      common::writeLittleEndian32(out.data() + n * kVectorSize + 4 * axis,
                                  std::bit_cast<std::uint32_t>(*value));
    }
  }
  return out;
}

}  // namespace resources
