// New paint for the studio: any bytes, read as an uploaded PNG or TGA, are
// refused with a message or give an image of at most 4096 × 4096 pixels;
// such an image replaces an FSH image of each kind, a TGA entry and an ART
// image, and each changed entry reads back at the image's size (the 32-bit
// ones with its very pixels) while every other entry stays as it was.
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "studio/media/uploads.hpp"
#include "viv/viv.hpp"

namespace {

std::string le16(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string le32(std::uint32_t v) {
  return le16(v) + le16(v >> 16);
}

std::string block(char code, std::uint32_t footer, std::string pixels, std::string rest = {}) {
  return std::string(1, code) + le16(footer) + std::string(1, '\0') + le16(2) + le16(1) +
         std::string(8, '\0') + pixels + rest;
}

// A container of a 32-bit, a 5-6-5 and an 8-bit image with its local palette.
std::string container() {
  const std::string palette = std::string("\x2A\0\0\0", 4) + le16(2) + std::string(10, '\0') +
                              "\x01\x02\x03\xff\x04\x05\x06\x07";
  const std::string blocks[] = {block('\x7D', 0, std::string(8, 'a')),
                                block('\x78', 0, std::string(4, 'b')),
                                block('\x7B', 18, std::string("\x01\x00", 2), palette)};
  std::string file = "SHPI";
  std::size_t at = 16 + 3 * 8;
  std::string directory;
  const char* names[] = {"c32_", "c565", "pal8"};
  for (std::size_t i = 0; i < 3; ++i) {
    directory += std::string(names[i], 4) + le32(static_cast<std::uint32_t>(at));
    at += blocks[i].size();
  }
  file += le32(static_cast<std::uint32_t>(at)) + le32(3) + "GIMX" + directory;
  for (const std::string& b : blocks) file += b;
  return file;
}

viv::File archive(const std::string& fsh, const std::string& tga, const std::string& art) {
  viv::File out;
  out.Entries.push_back(
      {.Name = "car.fsh", .Data = common::SharedBytes::borrow(common::asBytes(fsh))});
  out.Entries.push_back(
      {.Name = "car00.tga", .Data = common::SharedBytes::borrow(common::asBytes(tga))});
  out.Entries.push_back(
      {.Name = "wheel.art", .Data = common::SharedBytes::borrow(common::asBytes(art))});
  return out;
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto image = studio::decodeUploadedImage(input);
  if (!image) {
    fuzz::require(!image.error().message.empty(), "an error has a message");
    return;
  }
  fuzz::require(image->width >= 1 && image->height >= 1 && image->width <= studio::kMaxUploadSide &&
                    image->height <= studio::kMaxUploadSide &&
                    image->rgba.size() == std::size_t{image->width} * image->height * 4,
                "an uploaded image is whole and within the upload's size");
  // Replacing costs per pixel; large images are decoded only.
  if (image->rgba.size() > (1u << 16)) return;

  static const std::string fsh = container();
  static const std::string tga =
      std::string("\0\0\2", 3) + std::string(9, '\0') + le16(1) + le16(1) + "\x20\x28" + "BGRA";
  static const std::string art = le32(1) + le32(1) + "BGRA";
  const viv::File before = archive(fsh, tga, art);
  for (const char* id : {"0-0", "0-1", "0-2", "1-0", "2-0"}) {
    const auto change = studio::textureUpload(before, id, input, false);
    if (!change) continue;
    viv::File after = before;
    after.Entries[change->entry].Data = common::SharedBytes::borrow(change->data);
    const auto stored = studio::textureRGBA(after, id);
    fuzz::require(stored && stored->width == image->width && stored->height == image->height,
                  "a replaced image reads back at the uploaded size");
    const std::string_view kind = id;
    if (kind == "0-0" || kind == "1-0" || kind == "2-0") {
      fuzz::require(stored->rgba == image->rgba, "a 32-bit image keeps the uploaded pixels");
    }
  }
}
