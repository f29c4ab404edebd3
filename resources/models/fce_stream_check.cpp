// The model's tables checked piece by piece as they pass: each table keeps
// the bytes of an element that a piece cut, until the next piece completes it.
#include "resources/models/fce_stream_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "resources/models/fce.hpp"
#include "resources/models/triangles.hpp"

namespace resources {

namespace {

// Screens a model for non-finite floats and out-of-range triangle corners while its bytes are on
// their way to a writer. The constructor of StreamCheck takes table places, part ranges and the
// header's verdict from the complete header, and check then cuts each piece down to its overlap
// with each table and tests that element by element. The running position and the cut elements
// carry over between calls, so pieces must come without gaps, from the header's first byte on.
struct CheckedTable {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  // 4 for a table of floats, kTriangleSize for the triangles.
  std::size_t element = 4;
  std::string failure{};
  // Sized for the largest element; a float uses only the first four bytes.
  std::array<std::uint8_t, kTriangleSize> cut{};
  std::size_t cutSize = 0;
};

// A part's triangles and how many vertices their corners may name.
struct PartRange {
  std::uint32_t firstTriangle = 0;
  std::uint32_t triangles = 0;
  std::uint32_t vertices = 0;
};

class StreamCheck {
 public:
  explicit StreamCheck(common::ByteSpan header) {
    const std::uint32_t vertices = fceU32(header, kFCEVertexCount);
    const std::uint32_t triangles = fceU32(header, kFCETriangleCount);
    for (const fceGeometryTable& table : fceGeometryTables) {
      if (table.encoding != "vec3" && table.field != kFCETriangleTable) continue;
      tables_.push_back(
          {.start = fceTable(header, table.field),
           .length = table.stride * std::uint64_t{table.triangles ? triangles : vertices},
           .element = table.triangles ? kTriangleSize : 4,
           .failure = fmt::format("{} contains non-finite coordinates", table.file)});
    }
    // These may share their offset with a plain table. Overlapping tables do not disturb each
    // other, as each keeps its own cut bytes.
    for (const std::size_t field : {kFCEUndamagedVertexTable, kFCEUndamagedNormalTable}) {
      tables_.push_back({.start = fceTable(header, field),
                         .length = kFCEVectorSize * std::uint64_t{vertices},
                         .failure = fmt::format(
                             "invalid undamaged vector table at header offset 0x{:x}", field)});
    }
    // A header of more parts than it has room for is no model's; only the
    // room is looked at.
    const std::size_t parts = std::min<std::size_t>(fceU32(header, kFCEPartCount), kFCEMaxParts);
    for (std::size_t part = 0; part < parts; ++part) {
      parts_.push_back({fceU32(header, kFCEPartFirstTriangle + 4 * part),
                        fceU32(header, kFCEPartTriangleCount + 4 * part),
                        fceU32(header, kFCEPartVertexCount + 4 * part)});
    }
    // Worked out once here, so the header need not outlive the constructor; check reports it
    // before the first piece is passed on.
    headerFinite_ = finiteFCEHeaderCoordinates(header);
  }

  common::Status check(common::ByteSpan piece) {
    if (!headerFinite_) return common::fail("non-finite model, dummy or part coordinates");
    const std::uint64_t from = at_;
    at_ += piece.size();
    for (CheckedTable& table : tables_) {
      // Both ends are offsets in the whole model. A piece of bytes 100 to 300 and a table of 250
      // to 400 share 250 to 300, which starts 150 bytes into the piece. An empty table never gets
      // past the next test.
      const std::uint64_t begin = std::max(from, table.start);
      const std::uint64_t end = std::min(at_, table.start + table.length);
      if (begin >= end) continue;
      const common::ByteSpan inside = piece.subspan(static_cast<std::size_t>(begin - from),
                                                    static_cast<std::size_t>(end - begin));
      if (auto checked = checkElements(table, begin - table.start, inside); !checked) {
        return checked;
      }
    }
    return {};
  }

 private:
  // The elements of table in bytes, which begin offset bytes into the table.
  common::Status checkElements(CheckedTable& table, std::uint64_t offset, common::ByteSpan bytes) {
    // With bytes held over, the division still gives the cut element's index: if a piece ends at
    // offset 42 of a float table, two bytes of float 10 are kept, and the next piece begins with
    // 42 / 4 = 10.
    std::uint64_t index = offset / table.element;
    if (table.cutSize > 0) {
      const std::size_t take = std::min(bytes.size(), table.element - table.cutSize);
      std::copy_n(bytes.begin(), take,
                  table.cut.begin() + static_cast<std::ptrdiff_t>(table.cutSize));
      table.cutSize += take;
      bytes = bytes.subspan(take);
      // A piece too short to complete the element only adds to it.
      if (table.cutSize < table.element) return {};
      table.cutSize = 0;
      if (auto checked =
              checkElement(table, index, common::ByteSpan(table.cut).first(table.element));
          !checked) {
        return checked;
      }
      ++index;
    }
    while (bytes.size() >= table.element) {
      if (auto checked = checkElement(table, index, bytes.first(table.element)); !checked) {
        return checked;
      }
      bytes = bytes.subspan(table.element);
      ++index;
    }
    // Less than one element is left here, so it fits; with nothing left, cutSize becomes zero.
    std::ranges::copy(bytes, table.cut.begin());
    table.cutSize = bytes.size();
    return {};
  }

  common::Status checkElement(const CheckedTable& table, std::uint64_t index,
                              common::ByteSpan element) const {
    if (table.element != kTriangleSize) {
      return finiteFloats(element) ? common::Status() : common::fail(table.failure);
    }
    if (!finiteFloats(element.subspan(32))) {
      return common::failf("triangle {} has non-finite texture coordinates", index);
    }
    for (std::size_t part = 0; part < parts_.size(); ++part) {
      const PartRange& range = parts_[part];
      // Subtracting avoids the sum of two 32-bit fields, which could wrap. A part with first
      // triangle 10 and count 5 takes 10 to 14; a triangle in no part's range has its corners left
      // untested.
      if (index < range.firstTriangle || index - range.firstTriangle >= range.triangles) continue;
      for (std::size_t corner = 0; corner < 3; ++corner) {
        // Corners are held against the part's own vertex count, not the model's: with 8 vertices,
        // 7 passes and 8 fails.
        if (fceU32(element, 4 + 4 * corner) >= range.vertices) {
          return common::failf("part {} triangle {} has an invalid vertex index", part, index);
        }
      }
    }
    return {};
  }

  std::vector<CheckedTable> tables_;
  std::vector<PartRange> parts_;
  bool headerFinite_ = true;
  std::uint64_t at_ = 0;
};

}  // namespace

// Make a new writer for each pass over a model, since the position never goes back. write is held
// by reference and must outlive the returned writer.
common::PieceWriter checkedFCEWriter(common::ByteSpan header, std::string label,
                                     const common::PieceWriter& write) {
  auto check = std::make_shared<StreamCheck>(header);
  return [check, label = std::move(label), &write](common::ByteSpan piece) -> common::Status {
    // A failing piece is not handed on, but those before it already have been.
    if (auto checked = check->check(piece); !checked) {
      return std::unexpected(common::wrap(label, checked.error()));
    }
    return write(piece);
  };
}

}  // namespace resources
