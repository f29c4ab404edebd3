// CRDl engine curve tables (the ctb and ltb formats): a 0x168-byte header
// whose 16 pointers, each relative to its own position, lead to curves of 512
// one-byte values. Each curve becomes a "curve" section; the header and every
// other byte stay as they are.
#include <fmt/format.h>

#include <set>

#include "common/byte_reader.hpp"
#include "resources/project/project.hpp"

namespace resources {

namespace {

constexpr std::size_t kHeaderSize = 0x168;
constexpr std::size_t kPointerTable = 296;
constexpr std::size_t kPointerCount = 16;
constexpr std::size_t kCurveSize = 512;

}  // namespace

common::Status project::parseCRD(common::ByteSpan data) {
  common::ByteReader reader(data);
  const auto magic = reader.bytes(4);
  if (data.size() < kHeaderSize || !magic || common::asText(*magic) != "CRDl") {
    return common::fail("expected CRDl engine curve table with a 0x168-byte header");
  }
  if (reader.u16le() != 2) {
    return common::fail("unsupported CRDl version (expected 2)");
  }
  const std::size_t before = Sections.size();
  std::set<std::uint64_t> offsets;
  common::ByteReader pointers = reader.from(kPointerTable);
  for (std::size_t i = 0; i < kPointerCount; ++i) {
    const std::size_t at = kPointerTable + 4 * i;
    const std::uint32_t pointer = pointers.u32le().value_or(0);
    if (pointer == 0) continue;
    const std::uint64_t offset = std::uint64_t{at} + pointer;
    if (offset < kHeaderSize || data.size() < kCurveSize || offset > data.size() - kCurveSize) {
      return common::failf("curve {} points outside file", i);
    }
    if (!offsets.insert(offset).second) continue;
    section curve;
    curve.File = fmt::format("curve_{:02d}.json", i);
    curve.Offset = static_cast<std::int64_t>(offset);
    curve.Size = kCurveSize;
    curve.Encoding = "curve";
    Sections.push_back(std::move(curve));
  }
  if (Sections.size() == before) return common::fail("CRDl has no engine curves");
  return {};
}

}  // namespace resources
