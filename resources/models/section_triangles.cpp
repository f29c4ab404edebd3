// "triangles": a table of 56-byte FCE triangle records as a JSON array of
// objects with the keys "texture", "vertices", "reserved", "flags", "u" and "v".
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/strings.hpp"
#include "common/utf8.hpp"
#include "resources/models/triangles.hpp"
#include "resources/project/section_encodings.hpp"
#include "resources/project/section_json.hpp"

namespace resources {

namespace {

void writeIntegers(common::JsonWriter& writer, std::string_view key,
                   const std::array<std::uint32_t, 3>& values) {
  writer.key(key);
  writer.beginArray();
  for (const std::uint32_t value : values) writer.unsignedNumber(value);
  writer.endArray();
}

// Unlike the integers, a float can fail to be written. The array then stays open in the writer, so
// the caller has to drop the document, as exportTriangles() does.
common::Status writeFloats(common::JsonWriter& writer, std::string_view key,
                           const std::array<float, 3>& values) {
  writer.key(key);
  writer.beginArray();
  for (const float value : values) {
    if (auto written = writeFloat32(writer, value); !written) return written;
  }
  writer.endArray();
  return {};
}

// Members are written in the order in which the fields lie in the 56-byte record; readTriangle()
// accepts them in any order.
common::Status writeTriangle(common::JsonWriter& writer, const triangle& t) {
  writer.beginObject();
  writer.key("texture");
  writer.unsignedNumber(t.Texture);
  writeIntegers(writer, "vertices", t.Vertices);
  writeIntegers(writer, "reserved", t.Reserved);
  writer.key("flags");
  writer.unsignedNumber(t.Flags);
  if (auto written = writeFloats(writer, "u", t.U); !written) return written;
  if (auto written = writeFloats(writer, "v", t.V); !written) return written;
  writer.endObject();
  return {};
}

// Reads up to three elements of an array; missing ones stay 0, those past the
// third are ignored.
template <typename T, typename Read>
common::Status readTriple(const sectionJSON& value, std::array<T, 3>& out, Read read) {
  if (!value.is_array()) return common::failf("expected an array, found {}", describe(value));
  for (std::size_t i = 0; i < 3 && i < value.size(); ++i) {
    const auto element = read(value[i]);
    if (!element) return common::failf("element {}: {}", i, element.error().message);
    out[i] = *element;
  }
  return {};
}

// key has to be a spelling from kKeys, not the name found in the document. The last return is
// reached for "v" without testing for it.
common::Status readMember(std::string_view key, const sectionJSON& value, triangle& t) {
  // The field is assigned only after the conversion succeeded, so a bad number leaves it
  // unchanged.
  const auto set = [&value](std::uint32_t& field) -> common::Status {
    const auto number = uint32Value(value);
    if (!number) return std::unexpected(number.error());
    field = *number;
    return {};
  };
  if (key == "texture") return set(t.Texture);
  if (key == "flags") return set(t.Flags);
  if (key == "vertices") return readTriple(value, t.Vertices, uint32Value);
  if (key == "reserved") return readTriple(value, t.Reserved, uint32Value);
  if (key == "u") return readTriple(value, t.U, float32Value);
  return readTriple(value, t.V, float32Value);
}

// A new key also needs its own branch in readMember(); without one its value would be read into V.
constexpr std::array<std::string_view, 6> kKeys = {"texture", "vertices", "reserved",
                                                   "flags",   "u",        "v"};

common::Result<triangle> readTriangle(const sectionJSON& object) {
  if (!object.is_object()) return common::failf("expected an object, found {}", describe(object));
  // All fields start at 0, so a key that is absent from the object leaves a zero.
  triangle t;
  for (const auto& [name, value] : object.items()) {
    for (const std::string_view key : kKeys) {
      // Member names that match no key are passed over without an error. If two members match the
      // same key, the one visited later overwrites the earlier; a shorter array replaces only its
      // leading elements.
      if (!common::equalFold(name, key)) continue;
      if (auto read = readMember(key, value, t); !read) {
        return common::failf("\"{}\": {}", key, read.error().message);
      }
    }
  }
  return t;
}

}  // namespace

common::Result<common::ByteVector> exportTriangles(common::ByteSpan data) {
  common::JsonWriter writer;
  writer.beginArray();
  // An incomplete record at the end does not appear in the JSON: 60 bytes give one triangle, and
  // the last 4 are dropped.
  for (const triangle& t : decodeFCETriangles(data)) {
    if (auto written = writeTriangle(writer, t); !written) return std::unexpected(written.error());
  }
  writer.endArray();
  return finishDocument(writer);
}

common::Result<common::ByteVector> importTriangles(common::ByteSpan json) {
  const auto document = readSectionJSON(json);
  if (!document) return std::unexpected(document.error());
  if (!document->is_array()) {
    return common::failf("expected an array of triangles, found {}", describe(*document));
  }
  std::vector<triangle> triangles;
  triangles.reserve(document->size());
  for (std::size_t n = 0; n < document->size(); ++n) {
    auto t = readTriangle((*document)[n]);
    // Triangles are numbered from 0 in messages, as their elements are. The first failure ends the
    // import, so no partial table is returned.
    if (!t) return common::failf("triangle {}: {}", n, t.error().message);
    triangles.push_back(*t);
  }
  // The result holds 56 bytes for each array entry, so an empty array gives an empty table.
  return encodeFCETriangles(triangles);
}

}  // namespace resources
