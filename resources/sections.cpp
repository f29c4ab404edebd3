// How a section's bytes become the file a user edits, and back, by encoding.
#include <string_view>

#include "common/quote.hpp"
#include "resources/art.hpp"
#include "resources/fsh.hpp"
#include "resources/project.hpp"
#include "resources/section_encodings.hpp"

namespace resources {

namespace {

// Encodings whose file formats this version cannot read or write yet.
bool unavailable(std::string_view encoding) {
  return encoding == "wav";
}

common::Result<common::ByteVector> notAvailable(std::string_view encoding) {
  return common::failf("section encoding {} is not available in this version of trakker",
                       common::quote(encoding));
}

common::Result<common::ByteVector> unknown(std::string_view encoding) {
  return common::failf("unknown section encoding {}", common::quote(encoding));
}

}  // namespace

common::Result<common::ByteVector> exportSection(common::ByteSpan data, const section& s) {
  const std::string_view encoding = s.Encoding;
  if (encoding == "raw") return common::ByteVector(data.begin(), data.end());
  if (encoding == "vec3") return exportVec3(data);
  if (encoding == "curve") return exportCurve(data);
  if (encoding == "triangles") return exportTriangles(data);
  if (encoding == "fsh-image") return exportFSHImage(data, s);
  if (encoding == "art-image") return exportARTImage(data, s);
  if (unavailable(encoding)) return notAvailable(encoding);
  return unknown(encoding);
}

common::Result<common::ByteVector> importSection(common::ByteSpan data, const section& s) {
  const std::string_view encoding = s.Encoding;
  if (encoding == "raw") return common::ByteVector(data.begin(), data.end());
  if (encoding == "vec3") return importVec3(data);
  if (encoding == "curve") return importCurve(data);
  if (encoding == "triangles") return importTriangles(data);
  if (encoding == "fsh-image") return importFSHImage(data, s);
  if (encoding == "art-image") return importARTImage(data);
  if (encoding == "wav" && !s.Audio) return common::fail("missing PCM metadata");
  if (unavailable(encoding)) return notAvailable(encoding);
  return unknown(encoding);
}

}  // namespace resources
