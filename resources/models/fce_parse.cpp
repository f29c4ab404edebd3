// The check of an FCE4 model and its cut into geometry table sections: every
// count, table range, coordinate and triangle corner is checked before any
// other code reads the model.
#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "common/byte_reader.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/triangles.hpp"
#include "resources/project/project.hpp"

namespace resources {

namespace {

// Where a table lies, as unsigned numbers that cannot wrap: the header offset
// is at most 2^32 + 0x2038 and the length at most 56 (2^32 - 1).
struct tableRange {
  std::uint64_t start;
  std::uint64_t length;

  bool inside(common::ByteSpan data) const {
    // Subtracting after the first test avoids a sum that could wrap. With 100 bytes of data, start
    // 90 and length 20 fail because only 10 are left; an empty table may start exactly at the end.
    return start <= data.size() && length <= data.size() - start;
  }
  // The table's bytes; none when it does not lie inside the data.
  common::ByteSpan bytes(common::ByteSpan data) const {
    if (!inside(data)) return {};
    // The casts lose nothing, because inside() has bounded both numbers by data.size().
    const auto table = common::ByteReader(data).sub(static_cast<std::size_t>(start),
                                                    static_cast<std::size_t>(length));
    return table ? table->span() : common::ByteSpan();
  }
};

// triangles selects which header count gives the number of records. The product is taken in 64
// bits: 100 million triangles of 56 bytes are 5.6 billion bytes, too many for 32 bits.
tableRange tableOf(common::ByteSpan data, std::size_t field, std::size_t stride, bool triangles) {
  const std::uint32_t count = fceU32(data, triangles ? kFCETriangleCount : kFCEVertexCount);
  return {fceTable(data, field), std::uint64_t{stride} * count};
}

// Adds a section for each table that is not empty, in the order of fceGeometryTables. When a later
// table fails, the sections already added stay in the list.
common::Status checkGeometryTables(common::ByteSpan data, std::vector<section>& sections) {
  for (const fceGeometryTable& table : fceGeometryTables) {
    const tableRange range = tableOf(data, table.field, table.stride, table.triangles);
    // Tested before the coordinates, because bytes() gives an empty span for a table outside the
    // data and the float check would have nothing to look at.
    if (!range.inside(data)) return common::failf("{} outside file", table.file);
    // An empty table gets no section, but its offset has already had to lie within the data.
    if (range.length == 0) continue;
    if (table.encoding == "vec3" && !finiteFloats(range.bytes(data))) {
      return common::failf("{} contains non-finite coordinates", table.file);
    }
    sections.push_back(section{.File = std::string(table.file),
                               .Offset = static_cast<std::int64_t>(range.start),
                               .Size = static_cast<std::int64_t>(range.length),
                               .Encoding = std::string(table.encoding)});
  }
  return {};
}

// These tables have one vector per vertex, like the normal ones, but no section is made for them
// here.
common::Status checkUndamagedTables(common::ByteSpan data) {
  for (const std::size_t field : {kFCEUndamagedVertexTable, kFCEUndamagedNormalTable}) {
    const tableRange range = tableOf(data, field, kFCEVectorSize, false);
    if (!range.inside(data) || !finiteFloats(range.bytes(data))) {
      return common::failf("invalid undamaged vector table at header offset 0x{:x}", field);
    }
  }
  return {};
}

common::Status checkTextureCoordinates(common::ByteSpan triangles) {
  common::ByteReader records(triangles);
  for (std::size_t n = 0; records.remaining() >= kTriangleSize; ++n) {
    const auto record = records.bytes(kTriangleSize).value_or(common::ByteSpan());
    // The texture coordinates fill the record from byte 32 to its end: 24 of 56 bytes, six floats,
    // a pair for each corner. The integers before them are not floats and must stay out of this
    // check.
    if (!finiteFloats(common::ByteReader(record).from(32).rest())) {
      return common::failf("triangle {} has non-finite texture coordinates", n);
    }
  }
  return {};
}

// Each part's ranges lie inside the tables, and its triangles' corners name
// vertices of the part itself.
common::Status checkParts(common::ByteSpan data, common::ByteSpan triangles) {
  const std::uint32_t vertexCount = fceU32(data, kFCEVertexCount);
  const std::uint32_t triangleCount = fceU32(data, kFCETriangleCount);
  const std::uint32_t parts = fceU32(data, kFCEPartCount);
  for (std::uint32_t part = 0; part < parts; ++part) {
    // The header keeps each part property as an array of 32-bit numbers, one per part. checkFCE4
    // has limited the part count by now, so 4 * part stays within these arrays.
    const std::uint32_t firstVertex = fceU32(data, kFCEPartFirstVertex + 4 * part);
    const std::uint32_t vertices = fceU32(data, kFCEPartVertexCount + 4 * part);
    const std::uint32_t firstTriangle = fceU32(data, kFCEPartFirstTriangle + 4 * part);
    const std::uint32_t count = fceU32(data, kFCEPartTriangleCount + 4 * part);
    // Written with subtractions because a 32-bit sum could wrap: first vertex 10 with count
    // 0xFFFFFFFF would add up to 9 and seem to fit.
    if (firstVertex > vertexCount || vertices > vertexCount - firstVertex ||
        firstTriangle > triangleCount || count > triangleCount - firstTriangle) {
      return common::failf("part {} outside geometry tables", part);
    }
    for (std::size_t n = firstTriangle; n < std::size_t{firstTriangle} + count; ++n) {
      for (std::size_t corner = 0; corner < 3; ++corner) {
        // The corners are three 32-bit numbers at bytes 4, 8 and 12 of the record, counted from
        // the part's first vertex. A part with 20 vertices accepts 0 to 19 wherever its range
        // begins, and a part without vertices can have no triangles.
        if (fceU32(triangles, n * kTriangleSize + 4 + 4 * corner) >= vertices) {
          return common::failf("part {} triangle {} has an invalid vertex index", part, n);
        }
      }
    }
  }
  return {};
}

// The order matters: the size makes the header readable, the version gives its fields their
// meaning, and the counts and table ranges must hold before parts and triangles are followed.
common::Status checkFCE4(common::ByteSpan data, std::vector<section>& sections) {
  if (data.size() < kFCEHeaderSize)
    return common::fail("truncated FCE4 header (need 0x2038 bytes)");
  if (const std::uint32_t version = fceU32(data, kFCEVersionWord); version != kFCEVersion) {
    return common::failf("unsupported FCE version 0x{:x} (expected ZELK FCE4 0x101014)", version);
  }
  // These counts index fixed arrays in the header, so a larger one would make later reads run into
  // the fields behind them.
  if (fceU32(data, kFCEDummyCount) > kFCEMaxDummies || fceU32(data, kFCEPartCount) > kFCEMaxParts ||
      fceU32(data, kFCEColorCount) > kFCEMaxColors) {
    return common::fail("FCE dummy, part or color count exceeds header capacity");
  }
  if (auto tables = checkGeometryTables(data, sections); !tables) return tables;
  if (auto undamaged = checkUndamagedTables(data); !undamaged) return undamaged;
  if (!finiteFCEHeaderCoordinates(data)) {
    return common::fail("non-finite model, dummy or part coordinates");
  }
  // Cut out once for both checks below, which therefore count their offsets from the start of the
  // table, not of the file.
  const common::ByteSpan triangles =
      tableOf(data, kFCETriangleTable, kTriangleSize, true).bytes(data);
  if (auto coordinates = checkTextureCoordinates(triangles); !coordinates) return coordinates;
  return checkParts(data, triangles);
}

// An FCE3 model is checked through its FCE4 view, which has the same tables
// behind a longer header; its sections are its own six tables.
common::Status checkFCE3(common::ByteSpan data, std::vector<section>& sections) {
  auto view = fce3AsFCE4(data);
  if (!view) return std::unexpected(common::wrap("FCE3 model", view.error()));
  // Kept apart from sections because these offsets belong to the view. If the check fails, the
  // caller's list is left as it was.
  std::vector<section> viewSections;
  if (auto checked = checkFCE4(*view, viewSections); !checked) {
    return std::unexpected(common::wrap("FCE3 model", checked.error()));
  }
  constexpr std::size_t kFCE3Tables = 6;
  for (const section& table : viewSections) {
    // Tables are matched by name, not position, because checkGeometryTables leaves out empty ones
    // and the places shift. A name not found among the first six gives the end of that range, and
    // the table is skipped.
    if (std::ranges::find(fceGeometryTables | std::views::take(kFCE3Tables), table.File,
                          &fceGeometryTable::file) == fceGeometryTables.begin() + kFCE3Tables) {
      continue;
    }
    section moved = table;
    // Brings the offset back from the view to the FCE3 file: a table right behind the view's
    // header at 0x2038 ends up at kFCE3HeaderSize.
    moved.Offset -= static_cast<std::int64_t>(kFCEHeaderSize - kFCE3HeaderSize);
    sections.push_back(moved);
  }
  return {};
}

}  // namespace

// Anything not recognised as FCE3 is treated as FCE4, whose size and version checks then refuse
// foreign data. Either way the offsets in Sections refer to data as it was passed in.
common::Status project::parseFCE(common::ByteSpan data) {
  if (isFCE3(data)) return checkFCE3(data, Sections);
  return checkFCE4(data, Sections);
}

}  // namespace resources
