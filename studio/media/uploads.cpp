// Uploaded images and recordings, brought into the form of the entry they
// replace through the format table's media faces.
#include "studio/media/uploads.hpp"

#include <fmt/format.h>

#include "resources/sound/wav.hpp"
#include "resources/textures/png.hpp"
#include "resources/textures/tga.hpp"
#include "studio/media/media_ids.hpp"

namespace studio {

namespace {

// None of these eight bytes is zero, so the view made from the literal covers the whole signature.
constexpr std::string_view kPNGSignature = "\x89PNG\r\n\x1a\n";
// The most samples a recording may hold: over five minutes of 96 kHz stereo,
// far longer than any sound of a car, and what its conversion may hold in
// memory at once.
constexpr std::size_t kMaxRecordingSamples = 1u << 26;

// Limits each side by itself and refuses empty images. Both decoders call it with the sizes the
// file declares, before any pixels are decoded.
common::Status checkUploadSize(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return common::fail("the image has no pixels");
  if (width > kMaxUploadSide || height > kMaxUploadSide) {
    return common::failf("an image of {}x{} pixels is larger than the {}x{} an upload may be",
                         width, height, kMaxUploadSide, kMaxUploadSide);
  }
  return {};
}

common::Result<resources::rgbaImage> decodePNG(common::ByteSpan file) {
  auto decoder = resources::pngDecoder::open(file);
  if (!decoder) return std::unexpected(common::wrap("PNG", decoder.error()));
  if (auto size = checkUploadSize(decoder->width(), decoder->height()); !size) {
    return std::unexpected(size.error());
  }
  resources::rgbaImage image{.width = decoder->width(), .height = decoder->height(), .rgba = {}};
  // Four bytes per pixel, so 256x256 takes 262144 bytes. Widening the width first makes the
  // product a size_t, and the size check above bounds what a small file can make this allocate.
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  if (auto decoded = decoder->decodeRGBA(image.rgba); !decoded) {
    return std::unexpected(common::wrap("PNG", decoded.error()));
  }
  return image;
}

common::Result<resources::rgbaImage> decodeUploadedTGA(common::ByteSpan file) {
  // Only the header is read at first, so an image of a refused size is turned away before
  // decodeTGA works on its pixels.
  const auto header = resources::readTGAHeader(file);
  if (!header) return std::unexpected(header.error());
  if (auto size = checkUploadSize(static_cast<std::uint64_t>(header->Width),
                                  static_cast<std::uint64_t>(header->Height));
      !size) {
    return std::unexpected(size.error());
  }
  const auto image = resources::decodeTGA(file);
  if (!image) return std::unexpected(image.error());
  return resources::tgaRGBA(*image);
}

void makeOpaque(resources::rgbaImage& image) {
  // Alpha is the fourth byte of each pixel, at offsets 3, 7, 11 and so on; the colour bytes stay
  // as they are.
  for (std::size_t at = 3; at < image.rgba.size(); at += 4) image.rgba[at] = 0xFF;
}

// A copy of the archive's entry list with one entry's data replaced, for the
// media functions to read the changed entry as they read any.
viv::File withChange(const viv::File& archive, const EntryChange& change) {
  viv::File changed = archive;
  // The new data is borrowed, not taken over, so change must outlive the returned archive. Its
  // entry index must be valid for this archive, as it is when the change was made from the same
  // one.
  changed.Entries[change.entry].Data = common::SharedBytes::borrow(change.data);
  return changed;
}

}  // namespace

common::Result<resources::rgbaImage> decodeUploadedImage(common::ByteSpan file) {
  // The length is tested first because first() requires the span to hold that many bytes.
  if (file.size() >= kPNGSignature.size() &&
      common::asText(file.first(kPNGSignature.size())) == kPNGSignature) {
    return decodePNG(file);
  }
  // Whatever lacks the PNG signature is tried as TGA, so the error for an unknown file names both
  // formats.
  auto image = decodeUploadedTGA(file);
  if (!image)
    return std::unexpected(common::wrap("not a PNG image, nor a TGA image", image.error()));
  return image;
}

common::Result<EntryChange> textureUpload(const viv::File& archive, std::string_view id,
                                          common::ByteSpan file, bool opaque) {
  // The id must name an image before the upload is decoded.
  const auto old = textureRGBA(archive, id);
  // This decodes the present image too, so an entry that does not read, or an image too large to
  // show, also refuses its replacement.
  if (!old) return std::unexpected(old.error());
  auto image = decodeUploadedImage(file);
  if (!image) return std::unexpected(image.error());
  if (opaque) makeOpaque(*image);
  // Dereferenced without a test because textureRGBA has already parsed this id successfully. For
  // the same reason format and its images face are not null below.
  const mediaId named = *parseMediaId(id);
  const viv::Entry& entry = archive.Entries[named.entry];
  const resources::Format* format = formatOfEntry(entry);
  auto replaced = format->images->replace(entry.Data.span(), named.item, *image);
  if (!replaced) return std::unexpected(common::wrap(entry.Name, replaced.error()));
  return EntryChange{.entry = named.entry, .data = std::move(*replaced), .conversion = {}};
}

common::Result<EntryChange> soundUpload(const viv::File& archive, std::string_view id,
                                        common::ByteSpan file) {
  const auto sound = findSound(archive, id);
  if (!sound) return std::unexpected(sound.error());
  const auto recording = resources::readRecordingWAV(file);
  if (!recording) return std::unexpected(common::wrap("WAV", recording.error()));
  // The size is in bytes and is divided by the bytes per sample, so 16-bit audio may take up to
  // 134217728 bytes. Samples of all channels count together, which makes stereo reach the limit in
  // half the time of mono.
  if (recording->samples.size() / static_cast<std::size_t>(recording->format.Bits / 8) >
      kMaxRecordingSamples) {
    return common::failf("a recording of more than {} samples is too long for a car's sound",
                         kMaxRecordingSamples);
  }
  // The face receives the uploaded file itself; the recording read above serves only to refuse a
  // bad or overlong WAV before this step.
  auto replaced = sound->face->replace(sound->entry->Data.span(), sound->listing.index, file);
  if (!replaced) return std::unexpected(common::wrap(sound->entry->Name, replaced.error()));
  return EntryChange{.entry = sound->entryIndex,
                     .data = std::move(replaced->data),
                     .conversion = std::move(replaced->conversion)};
}

common::Result<MediaFile> texturePreview(const viv::File& archive, std::string_view id,
                                         common::ByteSpan file, bool opaque) {
  // The preview makes the same change an upload would and then reads the image back out of the
  // changed entry, so it shows what the entry's format keeps of the picture and not the uploaded
  // file itself.
  const auto change = textureUpload(archive, id, file, opaque);
  if (!change) return std::unexpected(change.error());
  const auto image = textureRGBA(withChange(archive, *change), id);
  if (!image) return std::unexpected(image.error());
  return pngFile(*image);
}

common::Result<MediaFile> soundPreview(const viv::File& archive, std::string_view id,
                                       common::ByteSpan file) {
  const auto change = soundUpload(archive, id, file);
  if (!change) return std::unexpected(change.error());
  // Both change and changed stay alive until soundWAV returns, which the borrowed entry data
  // needs; the result holds its own bytes. The unchanged id is looked up again in the changed
  // bank.
  const viv::File changed = withChange(archive, *change);
  return soundWAV(changed, id);
}

}  // namespace studio
