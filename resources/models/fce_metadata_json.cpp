// The manifest's "fce" member: the part metadata of a model project as JSON.
// Floats are read straight into 32-bit floats from their text, so that the
// shortest text written for a float reads back as that float.
#include <string_view>

#include "common/utf8.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/project/section_json.hpp"

namespace resources {

namespace {

// Turns the metadata of a model project into JSON and back. Writing walks the structure top down
// through one writer, so the order of the calls is the order of the keys in the text. Reading
// mirrors it with small readers that fill an output argument and leave it untouched when the key
// is absent or null, so a missing member is no error. The first failure ends the reading and
// travels up as a result. Values are not compared with the donor model here; fceMetadata::parts
// does that.
void writeVector(common::JsonWriter& writer, std::string_view key, const fceVec& v) {
  writer.key(key);
  writer.beginArray();
  writer.float32(v.x);
  writer.float32(v.y);
  writer.float32(v.z);
  writer.endArray();
}

void writeColor(common::JsonWriter& writer, std::string_view key, const fceColor& color) {
  writer.key(key);
  writer.beginArray();
  for (const std::uint8_t value : color) writer.unsignedNumber(value);
  writer.endArray();
}

void writePart(common::JsonWriter& writer, const fcePartMetadata& part) {
  writer.beginObject();
  writer.key("object");
  writer.string(part.Object);
  writer.key("name");
  writer.string(part.Name);
  writeVector(writer, "origin", part.Origin);
  // The key is written even for a new part, as null, whereas original_name is left out when there
  // is none. Both forms read back as an empty optional, because present treats null like a missing
  // key.
  writer.key("source_part");
  if (part.SourcePart) {
    writer.number(*part.SourcePart);
  } else {
    writer.null();
  }
  if (part.OriginalName) {
    writer.key("original_name");
    writer.string(*part.OriginalName);
  }
  writer.endObject();
}

void writeDummy(common::JsonWriter& writer, const fceDummyMetadata& dummy) {
  writer.beginObject();
  writer.key("name");
  writer.string(dummy.Name);
  writeVector(writer, "position", dummy.Position);
  writer.endObject();
}

void writeColorSet(common::JsonWriter& writer, const fceColorMetadata& color) {
  writer.beginObject();
  writeColor(writer, "primary", color.Primary);
  writeColor(writer, "interior", color.Interior);
  writeColor(writer, "secondary", color.Secondary);
  writeColor(writer, "driver", color.Driver);
  writer.endObject();
}

using common::json::Json32;

// The member whose key equals name without regard to case; none when it is
// absent or null.
const Json32* present(const Json32& object, std::string_view name) {
  const Json32* found = common::json::member(object, name);
  return found == nullptr || found->is_null() ? nullptr : found;
}

common::Status readText(const Json32& object, std::string_view name, std::string& out) {
  // Success here does not mean that a text was found: out keeps what the caller put there. A
  // caller that must tell absent from empty has to ask present first.
  if (present(object, name) == nullptr) return {};
  auto text = common::json::textMember(object, name);
  if (!text) return std::unexpected(text.error());
  out = std::move(*text);
  return {};
}

common::Status readInteger(const Json32& object, std::string_view name, std::int64_t& out) {
  if (present(object, name) == nullptr) return {};
  const auto number = common::json::integerMember(object, name);
  if (!number) return std::unexpected(number.error());
  out = *number;
  return {};
}

// An array of numbers; missing members stay 0 and extra ones are ignored.
template <typename T, std::size_t N, typename ReadOne>
common::Status readNumbers(const Json32& array, std::string_view name, std::array<T, N>& out,
                           ReadOne readOne) {
  if (!array.is_array()) return common::failf("{} must be an array", name);
  // The shorter of the two lengths ends the loop. For a vector, [1, 2] sets two elements and
  // leaves the third as the caller initialised it.
  for (std::size_t i = 0; i < N && i < array.size(); ++i) {
    const auto value = readOne(array[i]);
    // The elements before a bad one are already in out by now, so out must not be used after a
    // failure.
    if (!value) return common::failf("{}: {}", name, value.error().message);
    out[i] = *value;
  }
  return {};
}

common::Status readVector(const Json32& object, std::string_view name, fceVec& out) {
  const Json32* value = present(object, name);
  if (value == nullptr) return {};
  // The numbers are collected in a local array that starts at zero, so a failure part way leaves
  // the caller's vector unchanged.
  std::array<float, 3> xyz{};
  if (auto read = readNumbers(*value, name, xyz, float32Value); !read) return read;
  out = {xyz[0], xyz[1], xyz[2]};
  return {};
}

common::Result<std::uint8_t> byteValue(const Json32& value) {
  const auto number = uint32Value(value);
  // The number is tested before it is dereferenced, and the bound makes the narrowing cast below
  // exact: 255 passes and 256 is refused.
  if (!number || *number > 255) {
    return common::failf("expected an integer from 0 to 255, found {}", describe(value));
  }
  return static_cast<std::uint8_t>(*number);
}

common::Status readColor(const Json32& object, std::string_view name, fceColor& out) {
  const Json32* value = present(object, name);
  if (value == nullptr) return {};
  // This fills the caller's colour in place, so a bad third number leaves the first two set.
  // readColorSet then returns the error and drops the whole set.
  return readNumbers(*value, name, out, byteValue);
}

common::Result<fcePartMetadata> readPart(const Json32& object) {
  if (!object.is_object()) return common::fail("a part must be an object");
  fcePartMetadata part;
  if (auto read = readText(object, "object", part.Object); !read)
    return std::unexpected(read.error());
  if (auto read = readText(object, "name", part.Name); !read) return std::unexpected(read.error());
  if (auto read = readVector(object, "origin", part.Origin); !read) {
    return std::unexpected(read.error());
  }
  // The presence test comes first because readInteger also succeeds on an absent key. Without it,
  // a new part would read as one that continues donor part 0.
  if (present(object, "source_part") != nullptr) {
    std::int64_t source = 0;
    if (auto read = readInteger(object, "source_part", source); !read) {
      return std::unexpected(read.error());
    }
    part.SourcePart = source;
  }
  // As with source_part, an absent name must stay none and not turn into an empty string.
  if (present(object, "original_name") != nullptr) {
    std::string original;
    if (auto read = readText(object, "original_name", original); !read) {
      return std::unexpected(read.error());
    }
    part.OriginalName = std::move(original);
  }
  return part;
}

common::Result<fceDummyMetadata> readDummy(const Json32& object) {
  if (!object.is_object()) return common::fail("a dummy must be an object");
  fceDummyMetadata dummy;
  if (auto read = readText(object, "name", dummy.Name); !read) return std::unexpected(read.error());
  if (auto read = readVector(object, "position", dummy.Position); !read) {
    return std::unexpected(read.error());
  }
  return dummy;
}

common::Result<fceColorMetadata> readColorSet(const Json32& object) {
  if (!object.is_object()) return common::fail("a color set must be an object");
  fceColorMetadata color;
  // The pointers lead into the local color, so each pass fills one of its fields. Only the first
  // entry spells out std::pair; it fixes the element type for the braced ones after it.
  for (const auto& [name, field] : {std::pair{"primary", &color.Primary},
                                    {"interior", &color.Interior},
                                    {"secondary", &color.Secondary},
                                    {"driver", &color.Driver}}) {
    if (auto read = readColor(object, name, *field); !read) return std::unexpected(read.error());
  }
  return color;
}

// A list member: none when absent or null.
template <typename T, typename ReadOne>
common::Status readList(const Json32& object, std::string_view name,
                        std::optional<std::vector<T>>& out, ReadOne readOne) {
  // Returning early keeps out empty, which fceMetadata distinguishes from a list without entries:
  // absent colours, for instance, keep the donor's.
  if (present(object, name) == nullptr) return {};
  auto items = common::json::listMember<T>(object, name, readOne);
  if (!items) return std::unexpected(items.error());
  out = std::move(*items);
  return {};
}

common::Result<fceMetadata> readMetadata(const Json32& object) {
  // The message names no subject because readFCEMetadataMember wraps it with the member's name.
  if (!object.is_object()) return common::fail("must be an object");
  fceMetadata metadata;
  if (auto read = readList(object, "parts", metadata.Parts, readPart); !read) {
    return std::unexpected(read.error());
  }
  if (auto read = readList(object, "dummies", metadata.Dummies, readDummy); !read) {
    return std::unexpected(read.error());
  }
  // Setting HalfSize only when the key has a value matters: none means that it is computed from
  // the geometry, while a zero vector would count as a given size.
  if (present(object, "half_size") != nullptr) {
    fceVec half;
    if (auto read = readVector(object, "half_size", half); !read) {
      return std::unexpected(read.error());
    }
    metadata.HalfSize = half;
  }
  if (auto read = readInteger(object, "texture_pages", metadata.TexturePages); !read) {
    return std::unexpected(read.error());
  }
  if (auto read = readList(object, "colors", metadata.Colors, readColorSet); !read) {
    return std::unexpected(read.error());
  }
  return metadata;
}

}  // namespace

void writeFCEMetadata(common::JsonWriter& writer, const fceMetadata& metadata) {
  writer.beginObject();
  writer.key("parts");
  writer.beginArray();
  // An absent list gives an empty array, the same text as a list without entries, so the manifest
  // does not keep that difference.
  if (metadata.Parts) {
    for (const fcePartMetadata& part : *metadata.Parts) writePart(writer, part);
  }
  writer.endArray();
  writer.key("dummies");
  writer.beginArray();
  if (metadata.Dummies) {
    for (const fceDummyMetadata& dummy : *metadata.Dummies) writeDummy(writer, dummy);
  }
  writer.endArray();
  if (metadata.HalfSize) {
    writeVector(writer, "half_size", *metadata.HalfSize);
  } else {
    writer.key("half_size");
    writer.null();
  }
  writer.key("texture_pages");
  writer.number(metadata.TexturePages);
  // Absent and empty colours both leave the key out, and so both read back as none.
  if (metadata.Colors && !metadata.Colors->empty()) {
    writer.key("colors");
    writer.beginArray();
    for (const fceColorMetadata& color : *metadata.Colors) writeColorSet(writer, color);
    writer.endArray();
  }
  writer.endObject();
}

common::Result<std::optional<fceMetadata>> readFCEMetadataMember(const Json32& document) {
  // A document that is not an object counts as having no metadata, while an "fce" member of the
  // wrong kind is an error.
  if (!document.is_object()) return std::optional<fceMetadata>();
  const Json32* fce = present(document, "fce");
  if (fce == nullptr) return std::optional<fceMetadata>();
  auto metadata = readMetadata(*fce);
  if (!metadata) return std::unexpected(common::wrap("fce", metadata.error()));
  return std::optional<fceMetadata>(std::move(*metadata));
}

}  // namespace resources
