// The model writer: the meshes of the parts over a donor model. Every new
// vertex and triangle remembers the donor element it continues (by position
// in an unchanged part, else the nearest donor vertex), which supplies the
// bytes the OBJ files cannot carry. The tables then go where the donor had
// them, in the donor's order, with the bytes between and behind them kept.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "resources/models/fce_nearest_vertex.hpp"
#include "resources/models/fce_rebuild.hpp"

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

// The elements of all parts, one part after the other. The first five vectors run in parallel with
// one entry per vertex, the last two with one per triangle. A source is an index into the donor's
// whole table, not into the part, or -1 where no donor element is continued.
struct Geometry {
  std::vector<fceVec> positions;
  std::vector<fceVec> normals;
  std::vector<fceVec> damagedPositions;
  std::vector<fceVec> damagedNormals;
  std::vector<std::int64_t> vertexSource;
  std::vector<triangle> triangles;
  std::vector<std::int64_t> triangleSource;
};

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

// Appends one part to out and writes its ranges into the header. Parts must come in header order,
// since each starts where the ones before it ended: after parts of 4 and 6 vertices the third
// begins at vertex 10. A given damage mesh needs as many vertices as mesh, because both are read
// with the same j.
void appendPart(common::ByteSpan donor, std::span<std::uint8_t> header, std::size_t i,
                const fcePart& part, const fceMesh& mesh, const fceMesh* damage, Geometry& out) {
  // The sizes of out serve as start indices only until the loops below append to it.
  fcePut(header, kFCEPartFirstVertex + 4 * i, static_cast<std::uint32_t>(out.positions.size()));
  fcePut(header, kFCEPartVertexCount + 4 * i, static_cast<std::uint32_t>(mesh.vertices.size()));
  fcePut(header, kFCEPartFirstTriangle + 4 * i, static_cast<std::uint32_t>(out.triangles.size()));
  fcePut(header, kFCEPartTriangleCount + 4 * i, static_cast<std::uint32_t>(mesh.triangles.size()));

  const std::vector<std::int64_t> sources = vertexSources(donor, part, mesh);
  for (std::size_t j = 0; j < mesh.vertices.size(); ++j) {
    const std::int64_t source = sources[j];
    // Meaningless when source is -1, so each use of k below is behind a test for source >= 0.
    const auto k = static_cast<std::size_t>(source);
    const fceVec v = mesh.vertices[j];
    fceVec n = mesh.normals[j];
    // A vertex that no face of the object uses comes without a known normal and takes the donor's.
    // Without a source it keeps what the mesh holds.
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
    out.vertexSource.push_back(source);
    out.positions.push_back(v);
    out.normals.push_back(n);
    out.damagedPositions.push_back(dv);
    out.damagedNormals.push_back(dn);
  }

  // Triangles are matched by position only; the donor gives the reserved words.
  const std::size_t triangleTable = static_cast<std::size_t>(fceTable(donor, kFCETriangleTable));
  for (std::size_t j = 0; j < mesh.triangles.size(); ++j) {
    triangle t = mesh.triangles[j];
    std::int64_t source = -1;
    // If the donor part had 100 triangles and the mesh has 102, the last two get source -1 and
    // keep their own reserved words.
    if (j < part.numT) {
      source = static_cast<std::int64_t>(part.firstT + j);
      const std::size_t record = triangleTable + kTriangleSize * static_cast<std::size_t>(source);
      // The reserved words are at bytes 16, 20 and 24 of a triangle record.
      for (std::size_t c = 0; c < 3; ++c) t.Reserved[c] = fceU32(donor, record + 16 + 4 * c);
    }
    out.triangleSource.push_back(source);
    out.triangles.push_back(t);
  }
}

// The half size widened by the damaged positions derived here.
void widenHalfSize(std::span<std::uint8_t> header, const std::vector<fcePart>& parts,
                   const std::vector<fceMesh>& meshes, const Geometry& geometry) {
  // Starts from the value already in the header and only ever grows it.
  fceVec half = fceVector(header, kFCEHalfSize);
  std::size_t first = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fceVec origin = parts[i].origin;
    for (std::size_t j = 0; j < meshes[i].vertices.size(); ++j) {
      // damagedPositions holds all parts in a row, so first advances by each mesh's vertex count,
      // in the order appendPart used.
      const fceVec p = geometry.damagedPositions[first + j];
      const auto widen = [](float& current, float position, float offset) {
        // Position plus part origin gives the distance from the model's centre, summed in double
        // before rounding. A position of -1.5 with origin -0.5 gives 2, which widens a half size
        // of 1.75 to 2.
        const auto x = static_cast<float>(
            std::abs(static_cast<double>(position) + static_cast<double>(offset)));
        if (x > current) current = x;
      };
      widen(half.x, p.x, origin.x);
      widen(half.y, p.y, origin.y);
      widen(half.z, p.z, origin.z);
    }
    first += meshes[i].vertices.size();
  }
  fceWriteVector(header, kFCEHalfSize, half);
}

common::ByteVector vectorTable(const std::vector<fceVec>& values) {
  common::ByteVector bytes(kFCEVectorSize * values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    fceWriteVector(bytes, kFCEVectorSize * i, values[i]);
  return bytes;
}

// The undamaged table: the donor's difference from the plain table carried
// over to each continued vertex.
common::ByteVector undamagedTable(common::ByteSpan donor, std::size_t plainField,
                                  std::size_t undamagedField, const std::vector<fceVec>& values,
                                  const std::vector<std::int64_t>& sources) {
  // Starting from a copy leaves vertices without a donor source at their plain value.
  std::vector<fceVec> result = values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (sources[i] < 0) continue;
    const auto k = static_cast<std::size_t>(sources[i]);
    result[i] = carried(values[i], donorVector(donor, plainField, k),
                        donorVector(donor, undamagedField, k));
  }
  return vectorTable(result);
}

// stride bytes per element, from the donor's element source or zero.
common::ByteVector carriedTable(common::ByteSpan donor, const fceGeometryTable& table,
                                const std::vector<std::int64_t>& sources) {
  common::ByteVector bytes(table.stride * sources.size());
  const auto start = static_cast<std::size_t>(fceTable(donor, table.field));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i] < 0) continue;
    const std::size_t from = start + table.stride * static_cast<std::size_t>(sources[i]);
    std::copy_n(donor.begin() + static_cast<std::ptrdiff_t>(from), table.stride,
                bytes.begin() + static_cast<std::ptrdiff_t>(table.stride * i));
  }
  return bytes;
}

// The new bytes of each table, keyed by the header field that holds its offset. Tables built from
// the meshes go in first; the loop then fills the remaining fields with donor bytes, and its
// contains test keeps it from replacing the rebuilt ones.
std::map<std::size_t, common::ByteVector> tableContents(common::ByteSpan donor,
                                                        const Geometry& geometry) {
  std::map<std::size_t, common::ByteVector> contents;
  contents[kFCEVertexTable] = vectorTable(geometry.positions);
  contents[kFCENormalTable] = vectorTable(geometry.normals);
  contents[kFCEDamagedVertexTable] = vectorTable(geometry.damagedPositions);
  contents[kFCEDamagedNormalTable] = vectorTable(geometry.damagedNormals);
  contents[kFCEUndamagedVertexTable] = undamagedTable(
      donor, kFCEVertexTable, kFCEUndamagedVertexTable, geometry.positions, geometry.vertexSource);
  contents[kFCEUndamagedNormalTable] = undamagedTable(
      donor, kFCENormalTable, kFCEUndamagedNormalTable, geometry.normals, geometry.vertexSource);
  contents[kFCETriangleTable] = encodeFCETriangles(geometry.triangles);
  for (const fceGeometryTable& table : fceGeometryTables) {
    if (contents.contains(table.field)) continue;
    contents[table.field] = carriedTable(
        donor, table, table.triangles ? geometry.triangleSource : geometry.vertexSource);
  }
  return contents;
}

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

}  // namespace

// Works in three stages: the header from the metadata, the geometry of all parts, then the tables
// laid out by walking the donor front to back. The donor must hold at least a full header, and
// meshes one entry per part.
common::ByteVector rebuildFCE(common::ByteSpan donor, const fceMetadata& metadata,
                              const std::vector<fcePart>& parts, const std::vector<fceMesh>& meshes,
                              const std::vector<fceMesh>* damage) {
  common::ByteVector header(donor.begin(), donor.begin() + kFCEHeaderSize);
  std::vector<fcePositions> meshPositions;
  std::vector<fcePositions> damagePositions;
  for (const fceMesh& mesh : meshes) meshPositions.push_back(mesh.vertices);
  if (damage != nullptr) {
    for (const fceMesh& mesh : *damage) damagePositions.push_back(mesh.vertices);
  }
  metadata.writeHeader(header, meshPositions, damagePositions);

  Geometry geometry;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    appendPart(donor, header, i, parts[i], meshes[i], damage != nullptr ? &(*damage)[i] : nullptr,
               geometry);
  }
  // Has to follow the loop above, because the damaged positions carried over from the donor exist
  // only once the parts are appended. A half size set in the metadata is left alone.
  if (!metadata.HalfSize) widenHalfSize(header, parts, meshes, geometry);
  // The spans below measure the donor's own tables, so they need its counts rather than the new
  // ones written into the header.
  const std::uint32_t donorTriangles = fceU32(donor, kFCETriangleCount);
  const std::uint32_t donorVertices = fceU32(donor, kFCEVertexCount);
  fcePut(header, kFCETriangleCount, static_cast<std::uint32_t>(geometry.triangles.size()));
  fcePut(header, kFCEVertexCount, static_cast<std::uint32_t>(geometry.positions.size()));
  const std::map<std::size_t, common::ByteVector> contents = tableContents(donor, geometry);

  std::vector<span> spans;
  for (const fceGeometryTable& table : fceGeometryTables) {
    spans.push_back({fceTable(donor, table.field),
                     table.stride * std::uint64_t{table.triangles ? donorTriangles : donorVertices},
                     table.field});
  }
  std::vector<std::size_t> sharedOffsets;
  std::vector<std::size_t> appended;
  for (const auto& [field, plain] : {std::pair{kFCEUndamagedVertexTable, kFCEVertexTable},
                                     std::pair{kFCEUndamagedNormalTable, kFCENormalTable}}) {
    // Equal offsets mean the donor stored one table for both fields. It is placed once, and the
    // second field is pointed at it at the end.
    if (fceU32(donor, field) == fceU32(donor, plain)) {
      sharedOffsets.push_back(field);
      continue;
    }
    const span own{fceTable(donor, field), kFCEVectorSize * std::uint64_t{donorVertices}, field};
    // A table that partly covers another has no place of its own in the donor's order, so it goes
    // behind everything else.
    if (std::ranges::any_of(spans, [&](const span& s) { return overlaps(own, s); })) {
      appended.push_back(field);
    } else {
      spans.push_back(own);
    }
  }
  // The walk below needs ascending starts. At an equal start the smaller table comes first, and
  // full ties keep their order from fceGeometryTables.
  std::ranges::stable_sort(spans, [](const span& a, const span& b) {
    return a.start != b.start ? a.start < b.start : a.size < b.size;
  });

  common::ByteVector out = std::move(header);
  std::size_t total = out.size() + donor.size();
  for (const auto& entry : contents) total += entry.second.size();
  out.reserve(total);  // grown in one step: a large model is not copied while it grows
  const auto place = [&](std::size_t field) {
    // Offsets are stored relative to the end of the header, and the field must be set before the
    // insert moves the end of out.
    fcePut(out, field, static_cast<std::uint32_t>(out.size() - kFCEHeaderSize));
    const common::ByteVector& table = contents.at(field);
    out.insert(out.end(), table.begin(), table.end());
  };
  const auto keepDonorBytes = [&](std::uint64_t from, std::uint64_t to) {
    // Tables that touch or overlap leave no gap, and then nothing is copied.
    if (to > from) {
      out.insert(out.end(), donor.begin() + static_cast<std::ptrdiff_t>(from),
                 donor.begin() + static_cast<std::ptrdiff_t>(to));
    }
  };
  // The donor offset up to which bytes are dealt with. It starts behind the header, which out
  // already holds in its new form.
  std::uint64_t last = kFCEHeaderSize;
  for (const span& s : spans) {
    if (s.size == 0) continue;
    keepDonorBytes(last, s.start);
    place(s.field);
    // Advances by the donor table's size, not the new one's. With donor tables at 100 to 160 and
    // from 180, bytes 160 to 180 are kept between them, whatever size the first has now.
    last = s.start + s.size;
  }
  keepDonorBytes(last, donor.size());
  // A table that was empty in the donor marks no place there, so its new content follows the
  // donor's last bytes.
  for (const span& s : spans) {
    if (s.size == 0) place(s.field);
  }
  // Only now are the plain offsets final, since place may have set them as late as the loop above.
  for (const std::size_t field : sharedOffsets) {
    const std::size_t plain = field == kFCEUndamagedVertexTable ? kFCEVertexTable : kFCENormalTable;
    fcePut(out, field, fceU32(out, plain));
  }
  for (const std::size_t field : appended) place(field);
  return out;
}

}  // namespace resources
