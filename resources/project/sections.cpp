// How a section's bytes become the file a user edits, and back, by encoding.
#include <algorithm>
#include <array>
#include <string_view>

#include "common/byte_reader.hpp"
#include "common/quote.hpp"
#include "resources/project/project.hpp"
#include "resources/project/section_encodings.hpp"
#include "resources/sound/wav.hpp"
#include "resources/textures/art.hpp"
#include "resources/textures/fsh.hpp"

namespace resources {

namespace {

// A WAV file whose samples are a part of data, with the chunks of the
// section's footer (a sample's loop) behind them.
common::Result<filePieces> exportWAVPieces(const common::SharedBytes& data, const section& s) {
  if (!s.Audio) return common::fail("missing PCM metadata");
  // The header piece comes first but is told the sizes of what follows it: the sample bytes
  // without padding, and the footer. The samples go in as a piece of their own, so nothing is
  // joined here.
  filePieces pieces{
      common::SharedBytes::own(encodeWAVHeader(*s.Audio, data.size(), s.Footer.size())), data};
  // RIFF chunks begin on even offsets, so 5 sample bytes are followed by one zero byte before the
  // footer's chunks. The header is still given 5, since the pad byte does not count towards a
  // chunk's size.
  if (data.size() % 2 != 0) pieces.push_back(common::SharedBytes::own(common::ByteVector(1, 0)));
  if (!s.Footer.empty()) pieces.push_back(common::SharedBytes::own(s.Footer));
  return pieces;
}

// The samples of a WAV file in the section's own format.
common::Status appendWAV(common::ByteVector& out, common::ByteSpan file, const section& s) {
  if (!s.Audio) return common::fail("missing PCM metadata");
  const auto wav = decodeWAV(file);
  if (!wav) return std::unexpected(wav.error());
  // Only the samples go back into the section, so a file in another rate, channel count or depth
  // is refused, not converted; its samples would otherwise be taken for the section's format.
  if (wav->format != *s.Audio) {
    return common::failf("WAV format must remain {} Hz, {} channel(s), {}-bit PCM", s.Audio->Rate,
                         s.Audio->Channels, s.Audio->Bits);
  }
  out.insert(out.end(), wav->samples.begin(), wav->samples.end());
  return {};
}

common::Result<filePieces> exportRaw(const common::SharedBytes& data, const section&) {
  return filePieces{data};
}

// Takes a file of any length as it is; the size is not compared with the section's here, although
// the "raw" row leaves mayChangeSize false.
common::Status appendRaw(common::ByteVector& out, common::ByteSpan file, const section&) {
  out.insert(out.end(), file.begin(), file.end());
  return {};
}

// The one piece of a file made whole by export, or its error.
template <common::Result<common::ByteVector> (*exportWhole)(common::ByteSpan)>
common::Result<filePieces> exportMade(const common::SharedBytes& data, const section&) {
  // The exporter is a template argument, so each instance is a plain function that fits the
  // table's pointer. The section is not passed on, so this suits only exporters that work from the
  // bytes alone.
  auto file = exportWhole(data.span());
  if (!file) return std::unexpected(file.error());
  return filePieces{common::SharedBytes::own(std::move(*file))};
}

// The bytes that import makes whole, appended.
template <common::Result<common::ByteVector> (*importWhole)(common::ByteSpan)>
common::Status appendMade(common::ByteVector& out, common::ByteSpan file, const section&) {
  // The import finishes before out is touched, so a failure here leaves out as it was.
  const auto bytes = importWhole(file);
  if (!bytes) return std::unexpected(bytes.error());
  out.insert(out.end(), bytes->begin(), bytes->end());
  return {};
}

// Needs a wrapper of its own because exportARTImage takes the section too, which exportMade does
// not hand over.
common::Result<filePieces> exportART(const common::SharedBytes& data, const section& s) {
  auto file = exportARTImage(data.span(), s);
  if (!file) return std::unexpected(file.error());
  return filePieces{common::SharedBytes::own(std::move(*file))};
}

std::optional<imageDimensions> artImageSize(const section& s) {
  const auto size = artDimensions(s);
  if (!size) return std::nullopt;
  return imageDimensions{size->width, size->height};
}

// Works from the section's stored header, not from its data. The reader's error is dropped: an
// unreadable header just means that no size is known.
std::optional<imageDimensions> fshImageSize(const section& s) {
  const auto header = readFSHBlockHeader(s.Header);
  if (!header) return std::nullopt;
  return imageDimensions{header->width, header->height};
}

// A new row needs the array's count raised with it. Each row must set exportPieces and append,
// which are called without a null check; dimensions may stay null, as imageSize tests for it.
constexpr std::array<sectionEncoding, 8> kEncodings = {{
    {.Name = "raw", .exportPieces = exportRaw, .append = appendRaw},
    {.Name = "vec3", .exportPieces = exportMade<exportVec3>, .append = appendMade<importVec3>},
    {.Name = "curve", .exportPieces = exportMade<exportCurve>, .append = appendMade<importCurve>},
    {.Name = "triangles",
     .exportPieces = exportMade<exportTriangles>,
     .append = appendMade<importTriangles>},
    {.Name = "fsh-image",
     .exportPieces = exportFSHImagePieces,
     .append = appendFSHImage,
     .mayChangeSize = true,
     .dimensions = fshImageSize},
    {.Name = "fsh-palette",
     .exportPieces = exportMade<exportFSHPalette>,
     .append = appendFSHPalette},
    {.Name = "art-image",
     .exportPieces = exportART,
     .append = appendMade<importARTImage>,
     .mayChangeSize = true,
     .dimensions = artImageSize},
    {.Name = "wav", .exportPieces = exportWAVPieces, .append = appendWAV, .mayChangeSize = true},
}};

// Returns the bare error, which converts to the Result of an export and to the Status of an append
// alike.
std::unexpected<common::Error> unknown(std::string_view encoding) {
  return common::failf("unknown section encoding {}", common::quote(encoding));
}

}  // namespace

// The match is exact, so "WAV" does not find "wav". The pointer leads into the constant table: it
// stays valid throughout the program and is not the caller's to free.
const sectionEncoding* findEncoding(std::string_view name) {
  const auto found = std::ranges::find(kEncodings, name, &sectionEncoding::Name);
  return found == kEncodings.end() ? nullptr : &*found;
}

// An unknown encoding is no error here, unlike in export and append: it gives none, just as a row
// without dimensions does.
std::optional<imageDimensions> imageSize(const section& s) {
  const sectionEncoding* encoding = findEncoding(s.Encoding);
  if (encoding == nullptr || encoding->dimensions == nullptr) return std::nullopt;
  return encoding->dimensions(s);
}

common::Result<filePieces> exportSectionPieces(const common::SharedBytes& data, const section& s) {
  const sectionEncoding* encoding = findEncoding(s.Encoding);
  if (encoding == nullptr) return unknown(s.Encoding);
  return encoding->exportPieces(data, s);
}

common::Result<common::ByteVector> exportSection(common::ByteSpan data, const section& s) {
  // The pieces may refer to the borrowed data, so they are joined into a vector of their own
  // before returning; the result does not depend on data staying alive.
  const auto pieces = exportSectionPieces(common::SharedBytes::borrow(data), s);
  if (!pieces) return std::unexpected(pieces.error());
  return common::joinBytes(*pieces);
}

common::Status appendSection(common::ByteVector& out, common::ByteSpan data, const section& s) {
  const sectionEncoding* encoding = findEncoding(s.Encoding);
  if (encoding == nullptr) return unknown(s.Encoding);
  return encoding->append(out, data, s);
}

common::Result<common::ByteVector> importSection(common::ByteSpan data, const section& s) {
  // Collecting into a local vector means that whatever a failed append left behind is dropped, and
  // the caller sees only the error.
  common::ByteVector out;
  if (auto done = appendSection(out, data, s); !done) return std::unexpected(done.error());
  return out;
}

}  // namespace resources
