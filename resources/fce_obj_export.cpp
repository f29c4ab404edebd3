// A model's geometry as Wavefront OBJ text and its model project. The numbers
// are formatted in place into a buffer that goes out in pieces: a model of a
// million vertices makes hundreds of megabytes of text.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "resources/fce.hpp"
#include "resources/fce_metadata.hpp"
#include "resources/fce_obj.hpp"
#include "resources/fce_obj_numbers.hpp"
#include "resources/triangles.hpp"

namespace resources {

namespace {

// The longest line: "f" and three corners of three numbers of up to 20 digits.
constexpr std::size_t kLineRoom = 256;

// A text whose lines are formatted in place in one buffer, which is handed to
// the sink whenever it fills and then reused: however long the text, it is
// never held whole. After the sink fails, nothing more is handed to it.
class ObjText {
 public:
  ObjText(const pieceSink& sink, std::size_t chunkSize) : sink_(sink), buffer_(chunkSize) {}

  // Room for one line of at most room bytes.
  char* line(std::size_t room = kLineRoom) {
    if (buffer_.size() - used_ < room) flush();
    if (buffer_.size() < room) buffer_.resize(room);
    return buffer_.data() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
  void append(std::string_view text) {
    char* out = line(text.size());
    std::memcpy(out, text.data(), text.size());
    commit(out + text.size());
  }
  bool failed() const { return !status_; }
  common::Status finish() {
    flush();
    return status_;
  }

 private:
  void flush() {
    if (used_ > 0 && status_) {
      status_ =
          sink_(common::ByteSpan(reinterpret_cast<const std::uint8_t*>(buffer_.data()), used_));
    }
    used_ = 0;
  }

  const pieceSink& sink_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  common::Status status_{};
};

// The OBJ text goes out in pieces of this size; the material library is small.
constexpr std::size_t kOBJChunkSize = std::size_t{4} << 20;
constexpr std::size_t kLibraryChunkSize = 64 * 1024;

// A sink that appends every piece to out.
pieceSink appendingTo(common::ByteVector& out) {
  return [&out](common::ByteSpan piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return common::Status{};
  };
}

std::uint32_t wordAt(const std::uint8_t* bytes) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, 4);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

float floatAt(const std::uint8_t* bytes) {
  return std::bit_cast<float>(wordAt(bytes));
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* putNumber(char* out, std::uint64_t value) {
  return std::to_chars(out, out + 20, value).ptr;
}

// "fce_t%08x_f%08x"
char* putMaterial(char* out, std::uint32_t texture, std::uint32_t flags) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto hex = [&out](std::uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = kHex[(value >> shift) & 0xF];
  };
  out = put(out, "fce_t");
  hex(texture);
  out = put(out, "_f");
  hex(flags);
  return out;
}

struct Tables {
  const std::uint8_t* positions;
  const std::uint8_t* normals;
  const std::uint8_t* triangles;
};

Tables tablesOf(common::ByteSpan data, bool damaged) {
  const auto at = [data](std::size_t field) {
    // An empty table may start at the very end of the data.
    return data.data() + fceTable(data, field);
  };
  return {at(damaged ? kFCEDamagedVertexTable : kFCEVertexTable),
          at(damaged ? kFCEDamagedNormalTable : kFCENormalTable), at(kFCETriangleTable)};
}

void writeVertices(ObjText& text, const Tables& tables, const fcePart& part) {
  const double origin[3] = {part.origin.x, part.origin.y, part.origin.z};
  const std::uint8_t* position = tables.positions + std::size_t{part.firstV} * kFCEVectorSize;
  for (std::uint32_t k = 0; k < part.numV; ++k, position += kFCEVectorSize) {
    char* out = put(text.line(), "v");
    for (std::size_t axis = 0; axis < 3; ++axis) {
      *out++ = ' ';
      out = obj::writeDouble(out, origin[axis] + double{floatAt(position + 4 * axis)});
    }
    *out++ = '\n';
    text.commit(out);
  }
  const std::uint8_t* normal = tables.normals + std::size_t{part.firstV} * kFCEVectorSize;
  for (std::uint32_t k = 0; k < part.numV; ++k, normal += kFCEVectorSize) {
    char* out = put(text.line(), "vn");
    for (std::size_t axis = 0; axis < 3; ++axis) {
      *out++ = ' ';
      out = obj::writeFloat(out, floatAt(normal + 4 * axis));
    }
    *out++ = '\n';
    text.commit(out);
  }
}

void writeTextureCoordinates(ObjText& text, const Tables& tables, const fcePart& part) {
  const std::uint8_t* record = tables.triangles + std::size_t{part.firstT} * kTriangleSize;
  for (std::uint32_t t = 0; t < part.numT; ++t, record += kTriangleSize) {
    for (std::size_t corner = 0; corner < 3; ++corner) {
      char* out = put(text.line(), "vt ");
      out = obj::writeFloat(out, floatAt(record + 32 + 4 * corner));
      *out++ = ' ';
      out = obj::writeDouble(out, 1.0 - double{floatAt(record + 44 + 4 * corner)});
      *out++ = '\n';
      text.commit(out);
    }
  }
}

// The faces, each behind a "usemtl" line when its material differs from the
// previous face's; returns the next texture-coordinate number.
std::uint64_t writeFaces(ObjText& text, const Tables& tables, const fcePart& part,
                         std::uint64_t vertexBase, std::uint64_t coordinate) {
  const std::uint8_t* record = tables.triangles + std::size_t{part.firstT} * kTriangleSize;
  bool haveMaterial = false;
  std::uint32_t texture = 0;
  std::uint32_t flags = 0;
  for (std::uint32_t t = 0; t < part.numT; ++t, record += kTriangleSize) {
    char* out = text.line();
    if (!haveMaterial || wordAt(record) != texture || wordAt(record + 28) != flags) {
      haveMaterial = true;
      texture = wordAt(record);
      flags = wordAt(record + 28);
      out = put(out, "usemtl ");
      out = putMaterial(out, texture, flags);
      *out++ = '\n';
    }
    *out++ = 'f';
    for (std::size_t corner = 0; corner < 3; ++corner) {
      const std::uint64_t vertex = vertexBase + wordAt(record + 4 + 4 * corner);
      *out++ = ' ';
      out = putNumber(out, vertex);
      *out++ = '/';
      out = putNumber(out, coordinate++);
      *out++ = '/';
      out = putNumber(out, vertex);
    }
    *out++ = '\n';
    text.commit(out);
  }
  return coordinate;
}

// The longest text of the parts: every line at its longest, every part with a
// "usemtl" line before each face. Memory that is reserved but never written is
// never touched.
std::size_t longestText(const std::vector<fcePart>& parts) {
  constexpr std::size_t kVertexLines = 80 + 48;              // "v" and "vn"
  constexpr std::size_t kTriangleLines = 3 * 44 + 110 + 32;  // "vt", "f" and "usemtl"
  std::size_t size = 128;
  for (const fcePart& part : parts) {
    size += 64 + std::size_t{part.numV} * kVertexLines + std::size_t{part.numT} * kTriangleLines;
  }
  return size;
}

common::ByteVector materialLibrary(common::ByteSpan data) {
  common::ByteVector library;
  const pieceSink sink = appendingTo(library);
  ObjText text(sink, kLibraryChunkSize);
  text.append("# Material names encode FCE texture page and flags; retain them on export.\n");
  const Tables tables = tablesOf(data, false);
  const std::uint32_t count = fceU32(data, kFCETriangleCount);
  std::unordered_set<std::uint64_t> written;
  std::uint64_t last = 0;
  const std::uint8_t* record = tables.triangles;
  for (std::uint32_t t = 0; t < count; ++t, record += kTriangleSize) {
    const std::uint64_t material = (std::uint64_t{wordAt(record)} << 32) | wordAt(record + 28);
    if (t > 0 && material == last) continue;
    last = material;
    if (!written.insert(material).second) continue;
    char* out = put(text.line(), "\nnewmtl ");
    out = putMaterial(out, wordAt(record), wordAt(record + 28));
    out = put(out, "\nKd 0.8 0.8 0.8\n");
    text.commit(out);
  }
  (void)text.finish();
  return library;
}

common::ByteVector bytesOf(std::string_view text) {
  return common::ByteVector(text.begin(), text.end());
}

}  // namespace

std::string objDouble(double value) {
  char text[obj::kObjNumberRoom];
  return std::string(text, obj::writeDouble(text, value));
}

std::string objFloat(float value) {
  char text[obj::kObjNumberRoom];
  return std::string(text, obj::writeFloat(text, value));
}

common::Status exportFCEOBJ(common::ByteSpan data, bool damaged, const pieceSink& sink) {
  const std::vector<fcePart> parts = fceParts(data);
  const Tables tables = tablesOf(data, damaged);
  // A small model's text fits a buffer of its own longest size.
  ObjText text(sink, std::min(kOBJChunkSize, longestText(parts)));
  text.append("# ZELK FCE4: keep object and material names. Y up, -Z forward.\nmtllib model.mtl\n");
  std::uint64_t vertexBase = 1;
  std::uint64_t coordinate = 1;
  for (const fcePart& part : parts) {
    if (text.failed()) break;
    char* out = put(text.line(part.name.size() + 4), "\no ");
    out = put(out, part.name);
    *out++ = '\n';
    text.commit(out);
    writeVertices(text, tables, part);
    writeTextureCoordinates(text, tables, part);
    coordinate = writeFaces(text, tables, part, vertexBase, coordinate);
    vertexBase += part.numV;
  }
  return text.finish();
}

common::ByteVector exportFCEOBJ(common::ByteSpan data, bool damaged) {
  common::ByteVector text;
  // Reserved at once, so that the text never moves while it grows; memory
  // reserved but never written is never touched.
  text.reserve(longestText(fceParts(data)));
  (void)exportFCEOBJ(data, damaged, appendingTo(text));
  return text;
}

common::Result<extractedFiles> extractFCEOBJ(const common::SharedBytes& data) {
  if (auto valid = Validate("fce", data.span(), 0); !valid) {
    return std::unexpected(common::wrap("fce", valid.error()));
  }
  project manifest;
  manifest.Version = 2;
  manifest.Format = "fce";
  manifest.FCE = metadataFromFCE(data.span());
  extractedFiles projectFiles;
  const auto whole = [](common::ByteVector bytes) {
    return extractedFile{.pieces = {common::SharedBytes::own(std::move(bytes))}};
  };
  projectFiles.emplace(kManifestName, whole(bytesOf(manifestJSON(manifest))));
  projectFiles.emplace(kFCEMaterialLibrary, whole(materialLibrary(data.span())));
  projectFiles.emplace(kFCEOriginal, extractedFile{.pieces = {data}});
  for (const bool damaged : {false, true}) {
    projectFiles.emplace(damaged ? kFCEDamagedOBJ : kFCEModelOBJ,
                         extractedFile{.produce = [data, damaged](const pieceSink& sink) {
                           return exportFCEOBJ(data.span(), damaged, sink);
                         }});
  }
  return projectFiles;
}

}  // namespace resources
