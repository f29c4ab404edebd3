// How a section's bytes become the file a user edits, and back, by encoding.
#include <string_view>

#include "common/quote.hpp"
#include "resources/art.hpp"
#include "resources/fsh.hpp"
#include "resources/project.hpp"
#include "resources/section_encodings.hpp"
#include "resources/wav.hpp"

namespace resources {

namespace {

common::Result<common::ByteVector> exportWAV(common::ByteSpan data, const section& s) {
  if (!s.Audio) return common::fail("missing PCM metadata");
  return encodeWAV(*s.Audio, data);
}

// The samples of a WAV file in the section's own format.
common::Result<common::ByteVector> importWAV(common::ByteSpan data, const section& s) {
  if (!s.Audio) return common::fail("missing PCM metadata");
  const auto wav = decodeWAV(data);
  if (!wav) return std::unexpected(wav.error());
  if (wav->format != *s.Audio) {
    return common::failf("WAV format must remain {} Hz, {} channel(s), {}-bit PCM", s.Audio->Rate,
                         s.Audio->Channels, s.Audio->Bits);
  }
  return common::ByteVector(wav->samples.begin(), wav->samples.end());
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
  if (encoding == "wav") return exportWAV(data, s);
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
  if (encoding == "wav") return importWAV(data, s);
  return unknown(encoding);
}

}  // namespace resources
