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

// A WAV file whose samples are a part of data.
common::Result<filePieces> exportWAVPieces(const common::SharedBytes& data, const section& s) {
  if (!s.Audio) return common::fail("missing PCM metadata");
  // The size passed on is that of the samples alone, so the padding added below is not counted in
  // it.
  filePieces pieces{common::SharedBytes::own(encodeWAVHeader(*s.Audio, data.size())), data};
  // A RIFF chunk of odd length is followed by one padding byte: 7 bytes of samples are written as
  // 8.
  if (data.size() % 2 != 0) pieces.push_back(common::SharedBytes::own(common::ByteVector(1, 0)));
  return pieces;
}

// The samples of a WAV file in the section's own format.
common::Result<common::ByteSpan> importWAV(common::ByteSpan data, const section& s) {
  if (!s.Audio) return common::fail("missing PCM metadata");
  const auto wav = decodeWAV(data);
  if (!wav) return std::unexpected(wav.error());
  // Nothing is resampled or converted, so a file in another format would be read back at the wrong
  // rate or depth. Only the format is compared, not the number of samples.
  if (wav->format != *s.Audio) {
    return common::failf("WAV format must remain {} Hz, {} channel(s), {}-bit PCM", s.Audio->Rate,
                         s.Audio->Channels, s.Audio->Bits);
  }
  return wav->samples;
}

// Returned as std::unexpected so that it fits both the Result of the exporter and the Status of
// appendSection.
std::unexpected<common::Error> unknown(std::string_view encoding) {
  return common::failf("unknown section encoding {}", common::quote(encoding));
}

// The one piece of a file made whole, or its error.
common::Result<filePieces> made(common::Result<common::ByteVector> file) {
  if (!file) return std::unexpected(file.error());
  // The vector is moved into a piece that owns it, so the result does not depend on the exported
  // data staying alive.
  return filePieces{common::SharedBytes::own(std::move(*file))};
}

// Takes the finished import as a Result, so a failed one returns its error before out is changed.
common::Status appended(common::ByteVector& out, common::Result<common::ByteVector> bytes) {
  if (!bytes) return std::unexpected(bytes.error());
  out.insert(out.end(), bytes->begin(), bytes->end());
  return {};
}

}  // namespace

// Encoding names are matched exactly, letter case included. The same eight names are tested in
// appendSection; a new encoding needs a branch in both, or its files could be exported but not
// packed again.
common::Result<filePieces> exportSectionPieces(const common::SharedBytes& data, const section& s) {
  const std::string_view encoding = s.Encoding;
  // The piece is data itself, with no conversion; "wav" also passes data on this way, behind a
  // header.
  if (encoding == "raw") return filePieces{data};
  if (encoding == "vec3") return made(exportVec3(data.span()));
  if (encoding == "curve") return made(exportCurve(data.span()));
  if (encoding == "triangles") return made(exportTriangles(data.span()));
  // This exporter returns its pieces directly, so it does not go through made, which wraps a
  // single vector.
  if (encoding == "fsh-image") return exportFSHImagePieces(data, s);
  if (encoding == "fsh-palette") return made(exportFSHPalette(data.span()));
  if (encoding == "art-image") return made(exportARTImage(data.span(), s));
  if (encoding == "wav") return exportWAVPieces(data, s);
  return unknown(encoding);
}

common::Result<common::ByteVector> exportSection(common::ByteSpan data, const section& s) {
  const auto pieces = exportSectionPieces(common::SharedBytes::borrow(data), s);
  if (!pieces) return std::unexpected(pieces.error());
  // Joining puts the pieces in order into one vector: for "wav" the header, the samples and any
  // padding byte.
  return common::joinBytes(*pieces);
}

// Adds to the end of out and keeps what is there, so a caller can gather sections one after
// another. How many bytes were added is not checked against the section.
common::Status appendSection(common::ByteVector& out, common::ByteSpan data, const section& s) {
  const std::string_view encoding = s.Encoding;
  if (encoding == "raw") {
    out.insert(out.end(), data.begin(), data.end());
    return {};
  }
  if (encoding == "vec3") return appended(out, importVec3(data));
  if (encoding == "curve") return appended(out, importCurve(data));
  if (encoding == "triangles") return appended(out, importTriangles(data));
  // The FSH importers take the section and write to out themselves, unlike those wrapped in
  // appended, which see the file alone.
  if (encoding == "fsh-image") return appendFSHImage(out, data, s);
  if (encoding == "fsh-palette") return appendFSHPalette(out, data, s);
  if (encoding == "art-image") return appended(out, importARTImage(data));
  if (encoding == "wav") {
    // The format check in importWAV must pass before any samples are copied to out.
    const auto samples = importWAV(data, s);
    if (!samples) return std::unexpected(samples.error());
    out.insert(out.end(), samples->begin(), samples->end());
    return {};
  }
  return unknown(encoding);
}

common::Result<common::ByteVector> importSection(common::ByteSpan data, const section& s) {
  common::ByteVector out;
  // On failure the local vector is dropped, so the caller gets the error and no partial bytes.
  if (auto done = appendSection(out, data, s); !done) return std::unexpected(done.error());
  return out;
}

}  // namespace resources
