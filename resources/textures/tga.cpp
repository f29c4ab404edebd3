/*
 * Reads TGA images into rows stored top first and left to right, and writes images held that way
 * back as uncompressed files. Reading follows the file's own order: the header is parsed and its
 * format settled, the image ID is skipped, the colour map is read if there is one, and the pixels
 * are then copied, unpacked or handed out in place. The pixel kind is a template parameter, so the
 * inner loops are built once for each kind and are chosen by a single switch. Decoding to an owned
 * image goes through the view, so both apply the same checks. The car texture check and the header
 * facts stop at the header and never touch a pixel.
 */
#include "resources/textures/tga.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "common/byte_reader.hpp"

namespace resources {

using common::ByteSpan;
using common::ByteVector;

namespace {

constexpr std::size_t kHeaderSize = 18;

// Image types.
constexpr std::uint8_t kColourMapped = 1;
constexpr std::uint8_t kTrueColour = 2;
constexpr std::uint8_t kColourMappedRLE = 9;
constexpr std::uint8_t kTrueColourRLE = 10;

// Descriptor bits: the alpha bit count, the column and row order, interleave.
constexpr std::uint8_t kAlphaBits = 0x0F;
// A value of the four-bit count under kAlphaBits, not a flag of its own: it reads as 8 alpha bits.
constexpr std::uint8_t kEightAlphaBits = 0x08;
constexpr std::uint8_t kRightToLeft = 0x10;
// A clear bit means that the bottom row is stored first, so the decoder tests this one for zero.
constexpr std::uint8_t kTopToBottom = 0x20;
constexpr std::uint8_t kInterleave = 0xC0;

// An RLE packet header: a run flag and the pixel count less one.
constexpr std::uint8_t kRunPacket = 0x80;
constexpr std::uint8_t kPacketCount = 0x7F;

// As many entries as an 8-bit index can tell apart, 0 to 255.
constexpr std::size_t kMaxPaletteEntries = 256;

// The members stand in file order, with the origin left out. headerFor names them in this same
// order, as designated initialisers must, and relies on the zero defaults for those it leaves out.
struct tgaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colourMapType = 0;
  std::uint8_t imageType = 0;
  std::uint16_t firstIndex = 0;
  std::uint16_t colourMapLength = 0;
  std::uint8_t entryBits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixelBits = 0;
  std::uint8_t descriptor = 0;
};

// The origin at bytes 8 to 11 is not read; it is written as zeros.
common::Result<tgaHeader> readHeader(ByteSpan data) {
  // The one length check for all the reads below, whose results are dereferenced untested: with
  // the four skipped bytes they take exactly 18. A field added here has to keep that sum.
  if (data.size() < kHeaderSize) return common::fail("truncated TGA header");
  common::ByteReader reader(data);
  tgaHeader header;
  header.idLength = *reader.u8();
  header.colourMapType = *reader.u8();
  header.imageType = *reader.u8();
  header.firstIndex = *reader.u16le();
  header.colourMapLength = *reader.u16le();
  header.entryBits = *reader.u8();
  (void)reader.skip(4);
  header.width = *reader.u16le();
  header.height = *reader.u16le();
  header.pixelBits = *reader.u8();
  header.descriptor = *reader.u8();
  return header;
}

// The mirror of readHeader, with each offset written out; out must have room for kHeaderSize
// bytes.
void writeHeader(std::uint8_t* out, const tgaHeader& header) {
  out[0] = header.idLength;
  out[1] = header.colourMapType;
  out[2] = header.imageType;
  common::writeLittleEndian16(out + 3, header.firstIndex);
  common::writeLittleEndian16(out + 5, header.colourMapLength);
  out[7] = header.entryBits;
  std::memset(out + 8, 0, 4);
  common::writeLittleEndian16(out + 12, header.width);
  common::writeLittleEndian16(out + 14, header.height);
  out[16] = header.pixelBits;
  out[17] = header.descriptor;
}

// What one stored pixel is: a palette index, or a colour of three bytes B, G, R
// or four bytes B, G, R, A.
enum class pixelKind { index, bgr, bgra };

template <pixelKind Kind>
constexpr std::size_t kStoredBytes = Kind == pixelKind::index ? 1
                                     : Kind == pixelKind::bgr ? 3
                                                              : 4;

// A 24-bit pixel grows from three bytes to four, because the image has no three-byte form; an
// index stays one byte.
template <pixelKind Kind>
constexpr std::size_t kDecodedBytes = Kind == pixelKind::index ? 1 : 4;

template <pixelKind Kind>
using decodedPixel = std::array<std::uint8_t, kDecodedBytes<Kind>>;

// Turns one stored pixel into the image's form; false for an index at or beyond
// the palette's entry count.
template <pixelKind Kind>
bool decodePixel(const std::uint8_t* stored, std::size_t paletteEntries, std::uint8_t* out) {
  if constexpr (Kind == pixelKind::index) {
    // The entry count itself is already outside: with 16 entries, index 15 passes and 16 fails.
    // The test matters to whoever looks colours up later, since decoding stores the index and does
    // not follow it.
    if (stored[0] >= paletteEntries) return false;
    out[0] = stored[0];
  } else {
    out[0] = stored[0];
    out[1] = stored[1];
    out[2] = stored[2];
    if constexpr (Kind == pixelKind::bgra) {
      out[3] = stored[3];
    } else {
      // A stored colour without alpha becomes fully opaque.
      out[3] = 0xFF;
    }
  }
  return true;
}

struct pixelFormat {
  pixelKind kind;
  bool runLength;
};

// Types 1 and 9 hold 8-bit indices into a colour map; types 2 and 10 hold 24-
// or 32-bit colours and have no colour map.
std::optional<pixelFormat> formatOf(const tgaHeader& header) {
  const std::uint8_t type = header.imageType;
  const bool runLength = type == kColourMappedRLE || type == kTrueColourRLE;
  if (type == kColourMapped || type == kColourMappedRLE) {
    if (header.colourMapType == 1 && header.pixelBits == 8) {
      return pixelFormat{pixelKind::index, runLength};
    }
  } else if (type == kTrueColour || type == kTrueColourRLE) {
    // A true-colour file that carries a colour map is refused: viewTGA skips a colour map for
    // indexed images alone, so its entries would otherwise be taken for pixels.
    if (header.colourMapType == 0 && header.pixelBits == 24) {
      return pixelFormat{pixelKind::bgr, runLength};
    }
    if (header.colourMapType == 0 && header.pixelBits == 32) {
      return pixelFormat{pixelKind::bgra, runLength};
    }
  }
  return std::nullopt;
}

// Reads the colour map into entries of four bytes B, G, R, A and moves rest
// past it.
common::Result<ByteVector> readPalette(const tgaHeader& header, ByteSpan& rest) {
  const std::size_t entries = header.colourMapLength;
  // Bits rounded up to whole bytes: 24 gives 3 and 32 gives 4, while 16 gives 2 and is refused
  // below.
  const std::size_t entryBytes = (header.entryBits + 7u) / 8;
  // The order of these tests matters. An entry size of 0 bits gives 0 bytes, and the test for 3 or
  // 4 has to reject it before the division by entryBytes. Dividing the remaining size rounds down,
  // so a last entry that is cut short does not count.
  if (header.firstIndex != 0 || entries == 0 || entries > kMaxPaletteEntries ||
      (entryBytes != 3 && entryBytes != 4) || rest.size() / entryBytes < entries) {
    return common::fail("indexed TGA needs a zero-based 24/32-bit palette of at most 256 colors");
  }
  ByteVector palette(entries * 4);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t* stored = rest.data() + i * entryBytes;
    if (entryBytes == 4) {
      // The 0 stands for a palette size that the colour kinds do not look at; these calls cannot
      // fail.
      decodePixel<pixelKind::bgra>(stored, 0, palette.data() + i * 4);
    } else {
      decodePixel<pixelKind::bgr>(stored, 0, palette.data() + i * 4);
    }
  }
  // rest is the caller's own span, so viewTGA finds it at the first pixel afterwards. On failure
  // it is left where it was.
  rest = rest.subspan(entries * entryBytes);
  return palette;
}

// Where the stored pixels land in the image, which holds its rows top row
// first and each row left to right whatever order the file stores them in.
struct pixelPlacement {
  std::size_t width = 0;
  std::size_t height = 0;
  bool bottomUp = false;
  bool rightToLeft = false;

  // The image's pixel number for the stored pixel at row and column.
  std::size_t at(std::size_t row, std::size_t column) const {
    // In an image 4 wide and 3 high stored bottom-up, the stored row 0, column 1 lands at y = 2, x
    // = 1, which is pixel 9. The row must be below height and the column below width, or the
    // unsigned subtraction wraps.
    const std::size_t y = bottomUp ? height - 1 - row : row;
    const std::size_t x = rightToLeft ? width - 1 - column : column;
    return y * width + x;
  }
};

// Uncompressed pixels, one stored pixel after the other; the caller has made
// sure that all of them are there.
template <pixelKind Kind>
common::Status decodeRows(ByteSpan stored, const pixelPlacement& placement,
                          std::size_t paletteEntries, std::uint8_t* out) {
  const std::uint8_t* in = stored.data();
  for (std::size_t row = 0; row < placement.height; ++row) {
    if constexpr (Kind == pixelKind::bgra) {
      // A four-byte row in left-to-right order already has the image's layout and is copied whole,
      // with only its target row depending on bottomUp. A right-to-left row cannot take this path:
      // at(row, 0) is then its last pixel, not its start.
      if (!placement.rightToLeft) {
        const std::size_t rowBytes = placement.width * 4;
        std::memcpy(out + placement.at(row, 0) * 4, in, rowBytes);
        in += rowBytes;
        continue;
      }
    }
    for (std::size_t column = 0; column < placement.width; ++column) {
      std::uint8_t* pixel = out + placement.at(row, column) * kDecodedBytes<Kind>;
      if (!decodePixel<Kind>(in, paletteEntries, pixel)) {
        return common::fail("TGA index outside palette");
      }
      in += kStoredBytes<Kind>;
    }
  }
  return {};
}

// Reads RLE packets until count pixels are read and hands each decoded pixel to
// place(pixel, repeat), in file order. A packet holds (header & 0x7F) + 1
// pixels: a run stores one pixel for all of them, a raw packet each in turn.
template <pixelKind Kind, typename Place>
common::Status readPackets(ByteSpan stored, std::size_t count, std::size_t paletteEntries,
                           Place&& place) {
  // Counts the pixels still owed, over the whole image and not by row, so a packet may run on from
  // one row into the next.
  std::size_t left = count;
  while (left > 0) {
    if (stored.empty()) return common::fail("truncated TGA RLE packet");
    const std::uint8_t packet = stored[0];
    stored = stored.subspan(1);
    // A header byte of 0x83 is a run of 3 + 1 = 4 pixels, followed by one stored pixel; 0x03 is a
    // raw packet of 4 pixels, all stored. A packet therefore holds 1 to 128 pixels and never none,
    // which guarantees that the loop advances.
    const std::size_t length = static_cast<std::size_t>(packet & kPacketCount) + 1;
    // Keeps left from wrapping below zero, and keeps place from being called for more than count
    // pixels, on which decodePackets relies for staying inside its buffer.
    if (length > left) return common::fail("TGA RLE packet overruns image");
    const bool run = (packet & kRunPacket) != 0;
    const std::size_t values = run ? 1 : length;
    for (std::size_t i = 0; i < values; ++i) {
      // Tested for each stored pixel, as a packet's length says nothing about how many bytes
      // really follow.
      if (stored.size() < kStoredBytes<Kind>) return common::fail("truncated TGA pixels");
      decodedPixel<Kind> pixel;
      if (!decodePixel<Kind>(stored.data(), paletteEntries, pixel.data())) {
        return common::fail("TGA index outside palette");
      }
      stored = stored.subspan(kStoredBytes<Kind>);
      place(pixel, run ? length : 1);
    }
    left -= length;
  }
  return {};
}

// Writes the pixels from readPackets to their places. The stored position lives outside the
// callback, so it carries over from packet to packet.
template <pixelKind Kind>
common::Status decodePackets(ByteSpan stored, const pixelPlacement& placement,
                             std::size_t paletteEntries, std::uint8_t* out) {
  std::size_t row = 0;
  std::size_t column = 0;
  const auto place = [&](const decodedPixel<Kind>& pixel, std::size_t repeat) {
    // Steps through stored positions one by one, since a run may wrap: 5 pixels from column 2 of
    // an image 4 wide fill columns 2 and 3, then 0 to 2 of the next stored row. at turns each
    // position into its place, so mirrored and bottom-up files need no case of their own.
    for (; repeat > 0; --repeat) {
      std::memcpy(out + placement.at(row, column) * pixel.size(), pixel.data(), pixel.size());
      if (++column == placement.width) {
        column = 0;
        ++row;
      }
    }
  };
  return readPackets<Kind>(stored, placement.width * placement.height, paletteEntries, place);
}

// The fewest bytes that hold count pixels as RLE packets: runs of 128.
std::uint64_t shortestPackets(std::uint64_t count, std::size_t storedBytes) {
  // For 300 pixels of three bytes: (300 + 127) / 128 = 3 packets of 1 + 3 bytes, so 12 bytes. Raw
  // packets cannot do better, as they store at least one pixel each for the same 128 at most.
  return (count + 127) / 128 * (1 + storedBytes);
}

// The image's pixels: the stored bytes themselves when the file holds them as
// the image does, else decoded into decoded.
template <pixelKind Kind>
common::Result<ByteSpan> decodePixelsOf(ByteSpan stored, const tgaHeader& header, bool runLength,
                                        std::size_t paletteEntries, ByteVector& decoded) {
  // Widened before multiplying: two 16-bit values would be multiplied as int, and 65535 × 65535
  // does not fit there.
  const std::uint64_t count = std::uint64_t{header.width} * header.height;
  const std::uint64_t size = count * kDecodedBytes<Kind>;
  // The limit applies to decoded bytes, so a 24-bit file counts with four bytes a pixel. It is
  // tested before any allocation, and for the pixels that are merely viewed as well.
  if (size > kMaxTGAPixelBytes) {
    return common::fail("TGA pixels exceed the 512 MiB working-buffer limit");
  }
  if (!runLength && stored.size() / kStoredBytes<Kind> < count) {
    return common::fail("truncated TGA pixels");
  }
  // Packets too short to fill the image must fail: find that failure before
  // allocating what a few bytes of header ask for.
  if (runLength && stored.size() < shortestPackets(count, kStoredBytes<Kind>)) {
    // A trial run that throws the pixels away. It meets the same first error as real decoding
    // would, be it a cut-off packet, an overrun or a bad index, and its work is bounded by the few
    // stored bytes.
    const auto status = readPackets<Kind>(stored, static_cast<std::size_t>(count), paletteEntries,
                                          [](const decodedPixel<Kind>&, std::size_t) {});
    if (!status) return std::unexpected(status.error());
  }

  const pixelPlacement placement{
      .width = header.width,
      .height = header.height,
      .bottomUp = (header.descriptor & kTopToBottom) == 0,
      .rightToLeft = (header.descriptor & kRightToLeft) != 0,
  };
  // The file's bytes already are the image, so the view points into the file and decoded stays
  // untouched. The length test above has made sure that size bytes are there. The other kinds are
  // always decoded, even 8-bit indices in the right order, because each index has to be checked
  // against the palette.
  if constexpr (Kind == pixelKind::bgra) {
    if (!runLength && !placement.bottomUp && !placement.rightToLeft) {
      return stored.first(static_cast<std::size_t>(size));
    }
  }
  // Every byte is written below.
  decoded = ByteVector(static_cast<std::size_t>(size));
  const auto status = runLength
                          ? decodePackets<Kind>(stored, placement, paletteEntries, decoded.data())
                          : decodeRows<Kind>(stored, placement, paletteEntries, decoded.data());
  if (!status) return std::unexpected(status.error());
  return ByteSpan(decoded);
}

common::Result<ByteSpan> decodePixels(ByteSpan stored, const tgaHeader& header, pixelFormat format,
                                      std::size_t paletteEntries, ByteVector& decoded) {
  switch (format.kind) {
    case pixelKind::index:
      return decodePixelsOf<pixelKind::index>(stored, header, format.runLength, paletteEntries,
                                              decoded);
    case pixelKind::bgr:
      return decodePixelsOf<pixelKind::bgr>(stored, header, format.runLength, paletteEntries,
                                            decoded);
    case pixelKind::bgra:
      return decodePixelsOf<pixelKind::bgra>(stored, header, format.runLength, paletteEntries,
                                             decoded);
  }
  // Holds as long as the switch names every pixelKind; a new kind needs its case above, since
  // reaching this point is undefined behaviour.
  std::unreachable();
}

// The casts keep the low 16 bits, so a dimension above 65535 would be written as a different size
// without an error.
tgaHeader headerFor(const tgaImage& image) {
  const auto width = static_cast<std::uint16_t>(image.Width);
  const auto height = static_cast<std::uint16_t>(image.Height);
  if (!image.colourMapped()) {
    return {
        .imageType = kTrueColour,
        .width = width,
        .height = height,
        .pixelBits = 32,
        .descriptor = kTopToBottom | kEightAlphaBits,
    };
  }
  // firstIndex stays 0, which readPalette demands when the file is read back. The palette holds
  // four bytes an entry, so 1024 bytes give a colour map length of 256. No alpha bits are declared
  // here, as the pixels are indices.
  return {
      .colourMapType = 1,
      .imageType = kColourMapped,
      .colourMapLength = static_cast<std::uint16_t>(image.Palette.size() / 4),
      .entryBits = 32,
      .width = width,
      .height = height,
      .pixelBits = 8,
      .descriptor = kTopToBottom,
  };
}

}  // namespace

ByteVector encodeTGA(const tgaImage& image) {
  ByteVector out = encodeTGAHeader(image);
  // Fits into the room that encodeTGAHeader reserved when Pixels has the size that the dimensions
  // call for, so the header and palette are not moved again.
  out.insert(out.end(), image.Pixels.begin(), image.Pixels.end());
  return out;
}

ByteVector encodeTGAHeader(const tgaImage& image) {
  // Each factor is widened first, as the product of two int dimensions could overflow.
  const std::size_t pixelBytes = static_cast<std::size_t>(image.Width) *
                                 static_cast<std::size_t>(image.Height) *
                                 (image.colourMapped() ? 1 : 4);
  ByteVector out;
  out.reserve(kHeaderSize + image.Palette.size() + pixelBytes);
  out.resize(kHeaderSize);
  writeHeader(out.data(), headerFor(image));
  out.insert(out.end(), image.Palette.begin(), image.Palette.end());
  return out;
}

common::Result<tgaImage> decodeTGA(ByteSpan data) {
  ByteVector decoded;
  auto view = viewTGA(data, decoded);
  if (!view) return std::unexpected(view.error());
  tgaImage image{.Width = view->Width, .Height = view->Height, .Palette = std::move(view->Palette)};
  // The address tells which of the two cases viewTGA took. If the view covers decoded, the buffer
  // is moved and no pixel is copied; otherwise the view lies in the caller's data, which the image
  // must not depend on, and the bytes are copied.
  image.Pixels = view->Pixels.data() == decoded.data()
                     ? std::move(decoded)
                     : ByteVector(view->Pixels.begin(), view->Pixels.end());
  return image;
}

// Checks run from the cheapest on, and decoded is first written once the header, palette and size
// have passed. If decoding then fails, for instance on a bad index, decoded may hold part of an
// image.
common::Result<tgaView> viewTGA(ByteSpan data, ByteVector& decoded) {
  const auto header = readHeader(data);
  if (!header) return std::unexpected(header.error());
  if (header->width == 0 || header->height == 0 || (header->descriptor & kInterleave) != 0) {
    return common::fail("invalid TGA dimensions/interleave");
  }
  const auto format = formatOf(*header);
  if (!format) return common::fail("expected 8-bit indexed or 24/32-bit true-color TGA");

  ByteSpan rest = data.subspan(kHeaderSize);
  // The image ID lies between the header and the colour map. Its length byte allows up to 255
  // bytes, which are skipped unread.
  if (rest.size() < header->idLength) return common::fail("truncated TGA image ID");
  rest = rest.subspan(header->idLength);

  tgaView image{.Width = header->width, .Height = header->height};
  if (format->kind == pixelKind::index) {
    auto palette = readPalette(*header, rest);
    if (!palette) return std::unexpected(palette.error());
    image.Palette = std::move(*palette);
  }
  // The entry count comes from the palette just read, four bytes an entry. It is 0 for a
  // true-colour image, where no index is compared with it.
  const auto pixels = decodePixels(rest, *header, *format, image.Palette.size() / 4, decoded);
  if (!pixels) return std::unexpected(pixels.error());
  image.Pixels = *pixels;
  return image;
}

// The first rule that fails decides the message: format, then dimensions, descriptor, length and,
// last, the limit.
common::Status validateCarTGA(ByteSpan data, int limit) {
  const auto header = readHeader(data);
  if (!header) return std::unexpected(header.error());
  const int type = header->imageType;
  const int bits = header->pixelBits;
  const int colourMap = header->colourMapType;
  if (colourMap != 0 || type != kTrueColour || bits != 32) {
    return common::failf(
        "CAR texture must be uncompressed 32-bit true-color TGA (type 2, no color map); got type "
        "{}, {}-bit, color map {}",
        type, bits, colourMap);
  }
  const int width = header->width;
  const int height = header->height;
  if (width == 0 || height == 0) return common::fail("TGA dimensions must be nonzero");
  const std::uint8_t descriptor = header->descriptor;
  const int alphaBits = descriptor & kAlphaBits;
  // Descriptors 0x20 and 0x28 both pass, with 0 and 8 alpha bits; 0x01 fails. The row and column
  // order bits are not tested, so a bottom-up file passes too.
  if ((descriptor & kInterleave) != 0 || (alphaBits != 0 && alphaBits != kEightAlphaBits)) {
    return common::failf("unsupported TGA interleave/attribute descriptor 0x{:02x}", descriptor);
  }
  // Summed in 64 bits, so that the largest dimensions do not wrap. A 256x256 texture without an ID
  // needs 18 + 0 + 262144 = 262162 bytes; a longer file is accepted.
  const std::uint64_t needed =
      kHeaderSize + header->idLength + std::uint64_t{header->width} * header->height * 4;
  if (data.size() < needed)
    return common::failf("truncated TGA pixel data for {}x{}", width, height);
  // A side equal to limit is allowed, and a limit of 0 or below turns the test off.
  if (limit > 0 && (width > limit || height > limit)) {
    return common::failf("texture {}x{} exceeds {}x{}", width, height, limit, limit);
  }
  return {};
}

common::Result<tgaHeaderFacts> readTGAHeader(ByteSpan data) {
  const auto header = readHeader(data);
  if (!header) return std::unexpected(header.error());
  // Zero dimensions and unsupported image types are passed on as they stand, so success here does
  // not mean that viewTGA will accept the file.
  return tgaHeaderFacts{.Width = header->width,
                        .Height = header->height,
                        .ImageType = header->imageType,
                        .PixelBits = header->pixelBits};
}

}  // namespace resources
