// A model's geometry as Wavefront OBJ text and its model project. The numbers
// are formatted in place into a buffer that goes out in pieces: a model of a
// million vertices makes hundreds of megabytes of text.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/byte_reader.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_obj_numbers.hpp"
#include "resources/models/triangles.hpp"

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

// One triangle record: texture page, corners and flags at their places.
struct triangleRecord {
  common::ByteReader bytes;

  std::uint32_t word(std::size_t offset) const { return bytes.from(offset).u32le().value_or(0); }
  std::uint32_t texture() const { return word(0); }
  std::uint32_t corner(std::size_t i) const { return word(4 + 4 * i); }
  std::uint32_t flags() const { return word(28); }
  float u(std::size_t i) const { return bytes.from(32 + 4 * i).f32le().value_or(0); }
  float v(std::size_t i) const { return bytes.from(44 + 4 * i).f32le().value_or(0); }
};

// The next whole triangle record of the reader.
triangleRecord nextTriangle(common::ByteReader& records) {
  return {common::ByteReader(records.bytes(kTriangleSize).value_or(common::ByteSpan()))};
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

// Each table from its start to the end of the data.
struct Tables {
  common::ByteSpan positions;
  common::ByteSpan normals;
  common::ByteSpan triangles;
};

Tables tablesOf(common::ByteSpan data, bool damaged) {
  const common::ByteReader model(data);
  const auto at = [&](std::size_t field) {
    // An empty table may start at the very end of the data.
    return model.from(static_cast<std::size_t>(fceTable(data, field))).rest();
  };
  return {at(damaged ? kFCEDamagedVertexTable : kFCEVertexTable),
          at(damaged ? kFCEDamagedNormalTable : kFCENormalTable), at(kFCETriangleTable)};
}

// The count records of size bytes from record first on, when they all lie in
// the table; none otherwise.
common::ByteReader recordsOf(common::ByteSpan table, std::uint32_t first, std::uint32_t count,
                             std::size_t size) {
  return common::ByteReader(table).sub(first * size, count * size).value_or(common::ByteReader());
}

void writeVertices(ObjText& text, const Tables& tables, const fcePart& part) {
  const double origin[3] = {part.origin.x, part.origin.y, part.origin.z};
  common::ByteReader positions =
      recordsOf(tables.positions, part.firstV, part.numV, kFCEVectorSize);
  while (positions.remaining() >= kFCEVectorSize) {
    char* out = put(text.line(), "v");
    for (std::size_t axis = 0; axis < 3; ++axis) {
      *out++ = ' ';
      out = obj::writeDouble(out, origin[axis] + double{positions.f32le().value_or(0)});
    }
    *out++ = '\n';
    text.commit(out);
  }
  common::ByteReader normals = recordsOf(tables.normals, part.firstV, part.numV, kFCEVectorSize);
  while (normals.remaining() >= kFCEVectorSize) {
    char* out = put(text.line(), "vn");
    for (std::size_t axis = 0; axis < 3; ++axis) {
      *out++ = ' ';
      out = obj::writeFloat(out, normals.f32le().value_or(0));
    }
    *out++ = '\n';
    text.commit(out);
  }
}

void writeTextureCoordinates(ObjText& text, const Tables& tables, const fcePart& part) {
  common::ByteReader records = recordsOf(tables.triangles, part.firstT, part.numT, kTriangleSize);
  while (records.remaining() >= kTriangleSize) {
    const triangleRecord record = nextTriangle(records);
    for (std::size_t corner = 0; corner < 3; ++corner) {
      char* out = put(text.line(), "vt ");
      out = obj::writeFloat(out, record.u(corner));
      *out++ = ' ';
      out = obj::writeDouble(out, 1.0 - double{record.v(corner)});
      *out++ = '\n';
      text.commit(out);
    }
  }
}

// The faces, each behind a "usemtl" line when its material differs from the
// previous face's; returns the next texture-coordinate number.
std::uint64_t writeFaces(ObjText& text, const Tables& tables, const fcePart& part,
                         std::uint64_t vertexBase, std::uint64_t coordinate) {
  common::ByteReader records = recordsOf(tables.triangles, part.firstT, part.numT, kTriangleSize);
  bool haveMaterial = false;
  std::uint32_t texture = 0;
  std::uint32_t flags = 0;
  while (records.remaining() >= kTriangleSize) {
    const triangleRecord record = nextTriangle(records);
    char* out = text.line();
    if (!haveMaterial || record.texture() != texture || record.flags() != flags) {
      haveMaterial = true;
      texture = record.texture();
      flags = record.flags();
      out = put(out, "usemtl ");
      out = putMaterial(out, texture, flags);
      *out++ = '\n';
    }
    *out++ = 'f';
    for (std::size_t corner = 0; corner < 3; ++corner) {
      const std::uint64_t vertex = vertexBase + record.corner(corner);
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

common::ByteVector materialLibrary(common::ByteSpan data,
                                   const std::map<std::uint32_t, std::string>& pageImages) {
  common::ByteVector library;
  const pieceSink sink = appendingTo(library);
  ObjText text(sink, kLibraryChunkSize);
  text.append("# Material names encode FCE texture page and flags; retain them on export.\n");
  const Tables tables = tablesOf(data, false);
  common::ByteReader records =
      recordsOf(tables.triangles, 0, fceU32(data, kFCETriangleCount), kTriangleSize);
  std::unordered_set<std::uint64_t> written;
  std::uint64_t last = 0;
  for (bool first = true; records.remaining() >= kTriangleSize; first = false) {
    const triangleRecord record = nextTriangle(records);
    const std::uint64_t material = (std::uint64_t{record.texture()} << 32) | record.flags();
    if (!first && material == last) continue;
    last = material;
    if (!written.insert(material).second) continue;
    char* out = put(text.line(), "\nnewmtl ");
    out = putMaterial(out, record.texture(), record.flags());
    out = put(out, "\nKd 0.8 0.8 0.8\n");
    text.commit(out);
    // A viewer shows the page's image, which the OBJ import never reads.
    if (const auto image = pageImages.find(record.texture()); image != pageImages.end()) {
      out = put(text.line(image->second.size() + 8), "map_Kd ");
      out = put(out, image->second);
      *out++ = '\n';
      text.commit(out);
    }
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

common::ByteVector fceMaterialLibrary(common::ByteSpan model,
                                      const std::map<std::uint32_t, std::string>& pageImages) {
  const std::optional<common::ByteVector> view = fce4ViewOf(model);
  return materialLibrary(view ? common::ByteSpan(*view) : model, pageImages);
}

// The project of a model of the previous game is made from its FCE4 view; the
// manifest keeps the modder's part names beside the role names.
common::Result<extractedFiles> extractFCEOBJ(const common::SharedBytes& model) {
  if (auto valid = Validate("fce", model.span(), 0); !valid) {
    return std::unexpected(common::wrap("fce", valid.error()));
  }
  std::optional<common::ByteVector> view = fce4ViewOf(model.span());
  const common::SharedBytes data = view ? common::SharedBytes::own(std::move(*view)) : model;
  project manifest;
  manifest.Version = 2;
  manifest.Format = "fce";
  manifest.FCE = metadataFromFCE(data.span());
  if (isFCE3(model.span()) && manifest.FCE->Parts) {
    const std::vector<std::string> originals = fce3PartNames(model.span());
    for (std::size_t p = 0; p < manifest.FCE->Parts->size() && p < originals.size(); ++p) {
      (*manifest.FCE->Parts)[p].OriginalName = originals[p];
    }
  }
  extractedFiles projectFiles;
  const auto whole = [](common::ByteVector bytes) {
    return extractedFile{.pieces = {common::SharedBytes::own(std::move(bytes))}};
  };
  projectFiles.emplace(kManifestName, whole(bytesOf(manifestJSON(manifest))));
  // A model alone does not know the images of its archive.
  projectFiles.emplace(kFCEMaterialLibrary, whole(materialLibrary(data.span(), {})));
  projectFiles.emplace(kFCEOriginal, extractedFile{.pieces = {model}});
  for (const bool damaged : {false, true}) {
    projectFiles.emplace(damaged ? kFCEDamagedOBJ : kFCEModelOBJ,
                         extractedFile{.produce = [data, damaged](const pieceSink& sink) {
                           return exportFCEOBJ(data.span(), damaged, sink);
                         }});
  }
  return projectFiles;
}

}  // namespace resources
