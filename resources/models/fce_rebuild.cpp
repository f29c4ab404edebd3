// The model writer: the meshes of the parts over a donor model. Every new
// vertex and triangle remembers the donor element it continues (by position
// in an unchanged part, else the nearest donor vertex), which supplies the
// bytes the OBJ files cannot carry. The tables then go where the donor had
// them, in the donor's order, with the bytes between and behind them kept,
// and the model is handed out piece by piece as it is made.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "common/mapped_file.hpp"

#include "resources/models/fce_nearest_vertex.hpp"
#include "resources/models/fce_part_changes.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/models/fce_stream_check.hpp"

namespace resources {

namespace {

// The donor's offset from old to base carried over to value: (value - old) +
// base per component. A component that kept its bits keeps base's bits, so
// that a zero offset does not turn a stored -0 into +0.
fceVec carried(fceVec value, fceVec old, fceVec base) {
  // With old 2, base 2.5 and value 3 the result is 1 + 2.5 = 3.5, so the donor's offset of 0.5
  // survives the move.
  const auto component = [](float v, float o, float b) {
    return std::bit_cast<std::uint32_t>(v) == std::bit_cast<std::uint32_t>(o) ? b : (v - o) + b;
  };
  return {component(value.x, old.x, base.x), component(value.y, old.y, base.y),
          component(value.z, old.z, base.z)};
}

// The donor's element k of the vector table at field.
fceVec donorVector(common::ByteSpan donor, std::size_t field, std::size_t k) {
  return fceVector(donor, static_cast<std::size_t>(fceTable(donor, field)) + kFCEVectorSize * k);
}

// Where each vertex and triangle of the new model comes from in the donor, in
// the tables' order, beside the meshes that give their values. The values are
// made as each table is written, so that no table is held twice.
struct Geometry {
  const std::vector<fceMesh>& meshes;
  const std::vector<fceMesh>* damage;
  std::vector<std::int64_t> vertexSource{};
  std::vector<std::int64_t> triangleSource{};
};

// What the four vector tables hold for one vertex.
struct VertexValues {
  fceVec position;
  fceVec normal;
  fceVec damagedPosition;
  fceVec damagedNormal;
};

VertexValues vertexValues(common::ByteSpan donor, const fceMesh& mesh, const fceMesh* damage,
                          std::size_t j, std::int64_t source) {
  const auto k = static_cast<std::size_t>(source);
  const fceVec v = mesh.vertices[j];
  fceVec n = mesh.normals[j];
  if (!mesh.normalKnown[j] && source >= 0) n = donorVector(donor, kFCENormalTable, k);
  fceVec dv = v;
  fceVec dn = n;
  if (damage != nullptr) {
    dv = damage->vertices[j];
    dn = damage->normals[j];
    if (!damage->normalKnown[j] && source >= 0) {
      dn = donorVector(donor, kFCEDamagedNormalTable, k);
    }
  } else if (source >= 0) {
    // The donor's damage offset carried over to the new position.
    dv = carried(v, donorVector(donor, kFCEVertexTable, k),
                 donorVector(donor, kFCEDamagedVertexTable, k));
    dn = carried(n, donorVector(donor, kFCENormalTable, k),
                 donorVector(donor, kFCEDamagedNormalTable, k));
  }
  return {v, n, dv, dn};
}

// Calls visit with the part, the number and the values of every vertex of the
// new model, in order.
template <typename Visit>
void forEachVertex(common::ByteSpan donor, const Geometry& geometry, const Visit& visit) {
  std::size_t g = 0;
  for (std::size_t i = 0; i < geometry.meshes.size(); ++i) {
    const fceMesh& mesh = geometry.meshes[i];
    const fceMesh* damage = geometry.damage != nullptr ? &(*geometry.damage)[i] : nullptr;
    for (std::size_t j = 0; j < mesh.vertices.size(); ++j, ++g) {
      visit(i, g, vertexValues(donor, mesh, damage, j, geometry.vertexSource[g]));
    }
  }
}

// The donor vertex each mesh vertex continues: the same position in the list
// when the part kept its vertex count, else the nearest one; -1 for a new part.
std::vector<std::int64_t> vertexSources(common::ByteSpan donor, const fcePart& part,
                                        const fceMesh& mesh) {
  std::vector<std::int64_t> sources(mesh.vertices.size(), -1);
  if (part.numV == 0) return sources;
  // Only the counts are compared, so a reordered list of equal length is still matched by place.
  // With firstV 10 and three vertices the sources are 10, 11 and 12.
  if (part.numV == mesh.vertices.size()) {
    for (std::size_t j = 0; j < sources.size(); ++j) {
      sources[j] = static_cast<std::int64_t>(part.firstV + j);
    }
    return sources;
  }
  std::vector<fceVec> old(part.numV);
  for (std::size_t k = 0; k < old.size(); ++k) {
    old[k] = donorVector(donor, kFCEVertexTable, part.firstV + k);
  }
  // Donor vertices and mesh vertices are each relative to their own pivot, so the index is given
  // sourceOrigin and each query passes origin.
  const fceNearestVertex index(std::move(old), part.sourceOrigin);
  for (std::size_t j = 0; j < sources.size(); ++j) {
    // The index knows only this part's vertices; adding firstV turns its answer into an index into
    // the donor's whole table.
    sources[j] =
        static_cast<std::int64_t>(part.firstV + index.nearest(part.origin, mesh.vertices[j]));
  }
  return sources;
}

void appendPart(common::ByteSpan donor, std::span<std::uint8_t> header, std::size_t i,
                const fcePart& part, const fceMesh& mesh, Geometry& out) {
  fcePut(header, kFCEPartFirstVertex + 4 * i, static_cast<std::uint32_t>(out.vertexSource.size()));
  fcePut(header, kFCEPartVertexCount + 4 * i, static_cast<std::uint32_t>(mesh.vertices.size()));
  fcePut(header, kFCEPartFirstTriangle + 4 * i,
         static_cast<std::uint32_t>(out.triangleSource.size()));
  fcePut(header, kFCEPartTriangleCount + 4 * i, static_cast<std::uint32_t>(mesh.triangles.size()));

  const std::vector<std::int64_t> sources = vertexSources(donor, part, mesh);
  out.vertexSource.insert(out.vertexSource.end(), sources.begin(), sources.end());
  // Triangles are matched by position only.
  for (std::size_t j = 0; j < mesh.triangles.size(); ++j) {
    out.triangleSource.push_back(j < part.numT ? static_cast<std::int64_t>(part.firstT + j) : -1);
  }
}

// The half size widened by the damaged positions derived here.
void widenHalfSize(std::span<std::uint8_t> header, common::ByteSpan donor,
                   const std::vector<fcePart>& parts, const Geometry& geometry) {
  fceVec half = fceVector(header, kFCEHalfSize);
  forEachVertex(donor, geometry, [&](std::size_t i, std::size_t, const VertexValues& values) {
    const fceVec origin = parts[i].origin;
    const fceVec p = values.damagedPosition;
    const auto widen = [](float& current, float position, float offset) {
      const auto x =
          static_cast<float>(std::abs(static_cast<double>(position) + static_cast<double>(offset)));
      if (x > current) current = x;
    };
    widen(half.x, p.x, origin.x);
    widen(half.y, p.y, origin.y);
    widen(half.z, p.z, origin.z);
  });
  fceWriteVector(header, kFCEHalfSize, half);
}

// Hands a table out element by element in chunks of whole elements through
// one buffer, so that no table is held whole. Each element starts as zeros.
// The donor's pages read for a chunk are given back once it is written: read
// again, they come back from the file.
class TableOut {
 public:
  TableOut(const common::PieceWriter& write, common::ByteSpan donor, std::size_t stride)
      : write_(write), donor_(donor), stride_(stride), buffer_(kChunk / stride * stride) {}

  std::uint8_t* next() {
    if (filled_ == buffer_.size()) flush();
    std::uint8_t* element = buffer_.data() + filled_;
    std::fill_n(element, stride_, std::uint8_t{0});
    filled_ += stride_;
    return element;
  }

  common::Status finish() {
    flush();
    return std::move(status_);
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;

  void flush() {
    if (filled_ > 0 && status_) status_ = write_(common::ByteSpan(buffer_.data(), filled_));
    filled_ = 0;
    common::releaseMappedPages(donor_);
  }

  const common::PieceWriter& write_;
  common::ByteSpan donor_;
  std::size_t stride_;
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;
  common::Status status_{};
};

// One of the vector tables, or with plainField an undamaged one: the donor's
// difference from the plain table carried over to each continued vertex.
void writeVectors(TableOut& out, common::ByteSpan donor, const Geometry& geometry,
                  fceVec VertexValues::*member, std::optional<std::size_t> plainField,
                  std::size_t field) {
  forEachVertex(donor, geometry, [&](std::size_t, std::size_t g, const VertexValues& values) {
    fceVec value = values.*member;
    const std::int64_t source = geometry.vertexSource[g];
    if (plainField && source >= 0) {
      const auto k = static_cast<std::size_t>(source);
      value = carried(value, donorVector(donor, *plainField, k), donorVector(donor, field, k));
    }
    fceWriteVector(std::span(out.next(), kFCEVectorSize), 0, value);
  });
}

// The triangles of the meshes, with the reserved words of the donor triangle
// each continues.
void writeTriangles(TableOut& out, common::ByteSpan donor, const std::vector<fceMesh>& meshes,
                    const std::vector<std::int64_t>& sources) {
  const std::size_t donorTable = static_cast<std::size_t>(fceTable(donor, kFCETriangleTable));
  std::size_t i = 0;
  for (const fceMesh& mesh : meshes) {
    for (triangle t : mesh.triangles) {
      if (sources[i] >= 0) {
        const std::size_t record =
            donorTable + kTriangleSize * static_cast<std::size_t>(sources[i]);
        for (std::size_t c = 0; c < 3; ++c) t.Reserved[c] = fceU32(donor, record + 16 + 4 * c);
      }
      encodeFCETriangle(t, out.next());
      ++i;
    }
  }
}

// stride bytes per element, from the donor's element source; the table is
// zero where there is none.
void writeCarried(TableOut& out, common::ByteSpan donor, const fceGeometryTable& geometryTable,
                  const std::vector<std::int64_t>& sources) {
  const std::size_t stride = geometryTable.stride;
  const auto start = static_cast<std::size_t>(fceTable(donor, geometryTable.field));
  for (const std::int64_t source : sources) {
    std::uint8_t* element = out.next();
    if (source < 0) continue;
    const std::size_t from = start + stride * static_cast<std::size_t>(source);
    std::copy_n(donor.begin() + static_cast<std::ptrdiff_t>(from), stride, element);
  }
}

// The new model's tables, each written in its turn.
struct Tables {
  common::ByteSpan donor;
  const Geometry& geometry;

  std::size_t stride(std::size_t field) const {
    for (const fceGeometryTable& table : fceGeometryTables) {
      if (table.field == field) return table.stride;
    }
    return kFCEVectorSize;
  }

  std::size_t size(std::size_t field) const {
    const bool triangles = std::ranges::any_of(fceGeometryTables, [field](const auto& table) {
      return table.field == field && table.triangles;
    });
    return stride(field) *
           (triangles ? geometry.triangleSource.size() : geometry.vertexSource.size());
  }

  common::Status write(std::size_t field, const common::PieceWriter& write) const {
    if (size(field) == 0) return {};
    TableOut out(write, donor, stride(field));
    fill(field, out);
    return out.finish();
  }

  void fill(std::size_t field, TableOut& out) const {
    const std::pair<std::size_t, fceVec VertexValues::*> vectorTables[] = {
        {kFCEVertexTable, &VertexValues::position},
        {kFCENormalTable, &VertexValues::normal},
        {kFCEDamagedVertexTable, &VertexValues::damagedPosition},
        {kFCEDamagedNormalTable, &VertexValues::damagedNormal}};
    for (const auto& [vectorField, member] : vectorTables) {
      if (field == vectorField) {
        return writeVectors(out, donor, geometry, member, std::nullopt, field);
      }
    }
    if (field == kFCEUndamagedVertexTable) {
      return writeVectors(out, donor, geometry, &VertexValues::position, kFCEVertexTable, field);
    }
    if (field == kFCEUndamagedNormalTable) {
      return writeVectors(out, donor, geometry, &VertexValues::normal, kFCENormalTable, field);
    }
    if (field == kFCETriangleTable) {
      return writeTriangles(out, donor, geometry.meshes, geometry.triangleSource);
    }
    for (const fceGeometryTable& geometryTable : fceGeometryTables) {
      if (geometryTable.field == field) {
        return writeCarried(
            out, donor, geometryTable,
            geometryTable.triangles ? geometry.triangleSource : geometry.vertexSource);
      }
    }
  }
};

// A table's byte range in the donor, counted from the start of the file, with the header field
// that points to it.
struct span {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::size_t field = 0;
};

bool overlaps(const span& a, const span& b) {
  // The ranges are half open, so tables that merely touch, such as 100 to 160 and 160 to 200, do
  // not overlap. An empty range overlaps nothing.
  return a.size > 0 && b.size > 0 && a.start < b.start + b.size && b.start < a.start + a.size;
}

// The new model laid out: its header, and the donor runs and tables in the
// order they follow it.
struct Layout {
  common::ByteSpan donor;
  Geometry geometry;
  common::ByteVector header{};
  std::vector<span> spans{};
  std::vector<std::size_t> appended{};

  // Calls keep for each run of donor bytes kept and place for each table, in
  // the model's order.
  template <typename Keep, typename Place>
  auto walk(const Keep& keep, const Place& place) const {
    std::uint64_t last = kFCEHeaderSize;
    for (const span& s : spans) {
      if (s.size == 0) continue;
      if (s.start > last) {
        if (auto kept = keep(last, s.start); !kept) return kept;
      }
      if (auto placed = place(s.field); !placed) return placed;
      last = s.start + s.size;
    }
    if (donor.size() > last) {
      if (auto kept = keep(last, donor.size()); !kept) return kept;
    }
    for (const span& s : spans) {
      if (s.size != 0) continue;
      if (auto placed = place(s.field); !placed) return placed;
    }
    for (const std::size_t field : appended) {
      if (auto placed = place(field); !placed) return placed;
    }
    return common::Status{};
  }
};

Layout layOut(common::ByteSpan donor, const fceMetadata& metadata,
              const std::vector<fcePart>& parts, const std::vector<fceMesh>& meshes,
              const std::vector<fceMesh>* damage) {
  Layout layout{.donor = donor,
                .geometry = {.meshes = meshes, .damage = damage},
                .header = common::ByteVector(donor.begin(), donor.begin() + kFCEHeaderSize)};
  common::ByteVector& header = layout.header;
  {
    std::vector<fcePositions> meshPositions;
    std::vector<fcePositions> damagePositions;
    for (const fceMesh& mesh : meshes) meshPositions.push_back(mesh.vertices);
    if (damage != nullptr) {
      for (const fceMesh& mesh : *damage) damagePositions.push_back(mesh.vertices);
    }
    metadata.writeHeader(header, meshPositions, damagePositions);
  }

  Geometry& geometry = layout.geometry;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    appendPart(donor, header, i, parts[i], meshes[i], geometry);
  }
  if (!metadata.HalfSize) widenHalfSize(header, donor, parts, geometry);
  const std::uint32_t donorTriangles = fceU32(donor, kFCETriangleCount);
  const std::uint32_t donorVertices = fceU32(donor, kFCEVertexCount);
  fcePut(header, kFCETriangleCount, static_cast<std::uint32_t>(geometry.triangleSource.size()));
  fcePut(header, kFCEVertexCount, static_cast<std::uint32_t>(geometry.vertexSource.size()));

  std::vector<span>& spans = layout.spans;
  for (const fceGeometryTable& table : fceGeometryTables) {
    spans.push_back({fceTable(donor, table.field),
                     table.stride * std::uint64_t{table.triangles ? donorTriangles : donorVertices},
                     table.field});
  }
  std::vector<std::size_t> sharedOffsets;
  for (const auto& [field, plain] : {std::pair{kFCEUndamagedVertexTable, kFCEVertexTable},
                                     std::pair{kFCEUndamagedNormalTable, kFCENormalTable}}) {
    if (fceU32(donor, field) == fceU32(donor, plain)) {
      sharedOffsets.push_back(field);
      continue;
    }
    const span own{fceTable(donor, field), kFCEVectorSize * std::uint64_t{donorVertices}, field};
    if (std::ranges::any_of(spans, [&](const span& s) { return overlaps(own, s); })) {
      layout.appended.push_back(field);
    } else {
      spans.push_back(own);
    }
  }
  std::ranges::stable_sort(spans, [](const span& a, const span& b) {
    return a.start != b.start ? a.start < b.start : a.size < b.size;
  });

  // The header's offsets, learnt by walking the model once as it will be
  // written.
  const Tables tables{donor, geometry};
  std::uint64_t at = kFCEHeaderSize;
  (void)layout.walk(
      [&](std::uint64_t from, std::uint64_t to) {
        at += to - from;
        return common::Status{};
      },
      [&](std::size_t field) {
        fcePut(header, field, static_cast<std::uint32_t>(at - kFCEHeaderSize));
        at += tables.size(field);
        return common::Status{};
      });
  for (const std::size_t field : sharedOffsets) {
    const std::size_t plain = field == kFCEUndamagedVertexTable ? kFCEVertexTable : kFCENormalTable;
    fcePut(header, field, fceU32(header, plain));
  }
  return layout;
}

// The model's bytes, all pieces of its writing appended to out.
common::Status collectInto(const fceModelStream& stream, common::ByteVector& out) {
  out.reserve(static_cast<std::size_t>(stream.size));
  return stream.write([&out](common::ByteSpan piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return common::Status{};
  });
}

}  // namespace

fceModelStream streamRebuiltFCE(common::ByteSpan donor, const fceMetadata& metadata,
                                const std::vector<fcePart>& parts,
                                const std::vector<fceMesh>& meshes,
                                const std::vector<fceMesh>* damage) {
  auto layout = std::make_shared<const Layout>(layOut(donor, metadata, parts, meshes, damage));
  std::uint64_t size = kFCEHeaderSize;
  const Tables sizes{donor, layout->geometry};
  (void)layout->walk(
      [&](std::uint64_t from, std::uint64_t to) {
        size += to - from;
        return common::Status{};
      },
      [&](std::size_t field) {
        size += sizes.size(field);
        return common::Status{};
      });
  // What the layout read of the donor is read again only as it is written.
  common::releaseMappedPages(donor);
  fceModelStream stream{.header = layout->header, .size = size};
  stream.write = [layout](const common::PieceWriter& write) -> common::Status {
    if (auto written = write(layout->header); !written) return written;
    const Tables tables{layout->donor, layout->geometry};
    return layout->walk(
        [&](std::uint64_t from, std::uint64_t to) {
          return write(layout->donor.subspan(static_cast<std::size_t>(from),
                                             static_cast<std::size_t>(to - from)));
        },
        [&](std::size_t field) { return tables.write(field, write); });
  };
  return stream;
}

streamedFCE streamCheckedRebuild(common::ByteSpan donor, const fceMetadata& metadata,
                                 const std::vector<fcePart>& parts,
                                 const std::vector<fceMesh>& meshes,
                                 const std::vector<fceMesh>* damage,
                                 std::shared_ptr<const void> keep, std::string_view label) {
  fceModelStream model = streamRebuiltFCE(donor, metadata, parts, meshes, damage);
  std::vector<std::string> warnings = fcePartCountChanges(metadata, parts, model.header);
  model.write = [keep = std::move(keep), label = std::string(label), header = model.header,
                 write = std::move(model.write)](const common::PieceWriter& out) {
    return write(checkedFCEWriter(header, label, out));
  };
  return {.model = std::move(model), .warnings = std::move(warnings)};
}

common::ByteVector rebuildFCE(common::ByteSpan donor, const fceMetadata& metadata,
                              const std::vector<fcePart>& parts, const std::vector<fceMesh>& meshes,
                              const std::vector<fceMesh>* damage) {
  common::ByteVector out;
  // Unchecked, the writing cannot fail.
  (void)collectInto(streamRebuiltFCE(donor, metadata, parts, meshes, damage), out);
  return out;
}

common::Result<packedResource> collectStreamedFCE(const streamedFCE& streamed) {
  packedResource packed{.warnings = streamed.warnings};
  if (auto written = collectInto(streamed.model, packed.bytes); !written) {
    return std::unexpected(written.error());
  }
  return packed;
}

}  // namespace resources
