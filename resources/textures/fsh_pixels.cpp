/*
 * Converts pixels between the packed FSH formats and four bytes B, G, R, A. The stride picks the
 * conversion, and the kind matters only for 16-bit pixels, where it picks one of three format
 * structs that a shared loop takes as its template argument. The converters write to memory the
 * caller has sized, while the append functions grow a vector, passing slices through a stack
 * buffer to those same converters. No state is kept between calls, and nothing here checks a
 * length, so the caller must provide count whole pixels.
 */
#include "resources/textures/fsh_pixels.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace resources {

namespace {

// Repeats the four bits in both halves of the byte, since 17 is 0x11: 0xA becomes 0xAA, and 15
// becomes 255.
std::uint32_t expand4(std::uint32_t v) {
  return v * 17;
}
// The top bits fill the low ones, so 0 stays 0 and 31 reaches 255 (248 | 7). A plain shift would
// stop at 248. Encoding shifts the filled bits out again, so a decoded value returns unchanged: 16
// gives 132, and 132 >> 3 is 16.
std::uint32_t expand5(std::uint32_t v) {
  return (v << 3) | (v >> 2);
}
std::uint32_t expand6(std::uint32_t v) {
  return (v << 2) | (v >> 4);
}

// B, G, R, A as one word, B in the low byte: the pixel as the bytes of a
// little-endian number.
std::uint32_t bgra(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}

// The 16-bit formats, each as a conversion of one pixel value to and from a
// B, G, R, A word. Plain arithmetic on words, so that the loops below can be
// vectorised.
struct format565 {
  static std::uint32_t decode(std::uint32_t v) {
    // Having no alpha bits, the format decodes as opaque: 0x07E0 has green 63 and gives
    // 0xFF00FF00.
    return bgra(expand5(v & 0x1F), expand6((v >> 5) & 0x3F), expand5((v >> 11) & 0x1F), 0xFF);
  }
  static std::uint32_t encode(std::uint32_t p) {
    return (p & 0xFF) >> 3 | ((p >> 8 & 0xFF) >> 2) << 5 | ((p >> 16 & 0xFF) >> 3) << 11;
  }
};

struct format1555 {
  static std::uint32_t decode(std::uint32_t v) {
    // The single alpha bit becomes 0 or 255. This relies on v having no bits above 15, which
    // load16 ensures.
    return bgra(expand5(v & 0x1F), expand5((v >> 5) & 0x1F), expand5((v >> 10) & 0x1F),
                (v >> 15) * 0xFF);
  }
  static std::uint32_t encode(std::uint32_t p) {
    // Alpha keeps only its top bit, so 127 becomes 0 and 128 becomes 1.
    return (p & 0xFF) >> 3 | ((p >> 8 & 0xFF) >> 3) << 5 | ((p >> 16 & 0xFF) >> 3) << 10 |
           (p >> 31) << 15;
  }
};

struct format4444 {
  static std::uint32_t decode(std::uint32_t v) {
    return bgra(expand4(v & 0xF), expand4((v >> 4) & 0xF), expand4((v >> 8) & 0xF),
                expand4((v >> 12) & 0xF));
  }
  static std::uint32_t encode(std::uint32_t p) {
    return (p & 0xFF) >> 4 | ((p >> 8 & 0xFF) >> 4) << 4 | ((p >> 16 & 0xFF) >> 4) << 8 |
           (p >> 28) << 12;
  }
};

// Little-endian loads and stores of 16 and 32 bits at any address.
std::uint32_t load16(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8;
}

std::uint32_t load32(const std::uint8_t* in) {
  // The copy through memcpy allows an unaligned address, which decodeBGR needs because its groups
  // start at multiples of 12 bytes from any start.
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, in, 4);
    return v;
  }
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
         std::uint32_t{in[3]} << 24;
}

void store16(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

void store32(std::uint8_t* out, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, 4);
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename Format>
void decode16(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) store32(out + 4 * i, Format::decode(load16(in + 2 * i)));
}

template <typename Format>
void encode16(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) store16(out + 2 * i, Format::encode(load32(in + 4 * i)));
}

// Three bytes B, G, R a pixel, four pixels in three words at a time: B0 G0 R0
// B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
void decodeBGR(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  constexpr std::uint32_t kColour = 0x00FFFFFF;
  constexpr std::uint32_t kOpaque = 0xFF000000;
  std::size_t i = 0;
  // Each round reads exactly 12 bytes and writes 16, so the word loads stay within count pixels.
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t w0 = load32(in + 3 * i);
    const std::uint32_t w1 = load32(in + 3 * i + 4);
    const std::uint32_t w2 = load32(in + 3 * i + 8);
    store32(out + 4 * i, (w0 & kColour) | kOpaque);
    // Pixel 1 straddles two words: its B is the top byte of w0, its G and R the low bytes of w1.
    store32(out + 4 * i + 4, ((w0 >> 24 | w1 << 8) & kColour) | kOpaque);
    store32(out + 4 * i + 8, ((w1 >> 16 | w2 << 16) & kColour) | kOpaque);
    // No colour mask is needed, as the shift already clears the top byte.
    store32(out + 4 * i + 12, (w2 >> 8) | kOpaque);
  }
  // The last one to three pixels go bytewise, because a four-byte load of the final pixel would
  // read past the input.
  for (; i < count; ++i) {
    std::memcpy(out + 4 * i, in + 3 * i, 3);
    out[4 * i + 3] = 0xFF;
  }
}

void encodeBGR(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t p0 = load32(in + 4 * i);
    const std::uint32_t p1 = load32(in + 4 * i + 4);
    const std::uint32_t p2 = load32(in + 4 * i + 8);
    const std::uint32_t p3 = load32(in + 4 * i + 12);
    // The shift by 24 leaves only B of p1, which lands behind the three colour bytes of p0. In
    // each word the alpha bytes are masked or shifted away.
    store32(out + 3 * i, (p0 & 0x00FFFFFF) | p1 << 24);
    store32(out + 3 * i + 4, (p1 >> 8 & 0xFFFF) | p2 << 16);
    store32(out + 3 * i + 8, (p2 >> 16 & 0xFF) | p3 << 8);
  }
  for (; i < count; ++i) std::memcpy(out + 3 * i, in + 4 * i, 3);
}

// Converts count pixels of in through a small buffer and appends them to out,
// so that out is written once, by the appending.
template <typename Convert>
void appendThroughBuffer(common::ByteVector& out, const std::uint8_t* in, std::size_t count,
                         std::size_t inBytes, std::size_t outBytes, Convert convert) {
  // Counted in pixels. Four bytes each is enough for either direction, as no converted pixel is
  // wider; 10000 pixels go as 4096, 4096 and 1808.
  constexpr std::size_t kSlice = 4096;
  std::array<std::uint8_t, kSlice * 4> buffer;
  // This may move the storage of out, so in must not point into out.
  out.reserve(out.size() + count * outBytes);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kSlice, count - done);
    convert(buffer.data(), in + done * inBytes, n);
    out.insert(out.end(), buffer.data(), buffer.data() + n * outBytes);
    done += n;
  }
}

}  // namespace

std::size_t fshStride(std::uint8_t code) {
  switch (code) {
    case kFSHIndexed:
      return 1;
    case kFSH565:
    case kFSH1555:
    case kFSH4444:
      return 2;
    case kFSHBGR:
      return 3;
    case kFSHBGRA:
      return 4;
    default:
      // Callers use 0 to refuse an image whose format is not known.
      return 0;
  }
}

void decodePackedPixel(std::uint8_t* out, const std::uint8_t* in, std::size_t stride,
                       std::uint8_t kind) {
  decodePackedPixels(out, in, 1, stride, kind);
}

void encodePackedPixel(std::uint8_t* out, const std::uint8_t* in, std::size_t stride,
                       std::uint8_t kind) {
  encodePackedPixels(out, in, 1, stride, kind);
}

// A stride other than 2, 3 or 4 writes nothing, so indexed pixels must be handled before they get
// here. The two buffers must not overlap.
void decodePackedPixels(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                        std::size_t stride, std::uint8_t kind) {
  if (stride == 4) {
    std::memcpy(out, in, count * 4);
  } else if (stride == 3) {
    decodeBGR(out, in, count);
  } else if (stride == 2) {
    if (kind == kFSH4444) {
      decode16<format4444>(out, in, count);
    } else if (kind == kFSH565) {
      decode16<format565>(out, in, count);
    } else {
      // Two-byte palette entries arrive here too, as their callers pass kFSH1555 for the kind.
      decode16<format1555>(out, in, count);
    }
  }
}

void encodePackedPixels(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                        std::size_t stride, std::uint8_t kind) {
  if (stride == 4) {
    std::memcpy(out, in, count * 4);
  } else if (stride == 3) {
    encodeBGR(out, in, count);
  } else if (stride == 2) {
    if (kind == kFSH4444) {
      encode16<format4444>(out, in, count);
    } else if (kind == kFSH565) {
      encode16<format565>(out, in, count);
    } else {
      encode16<format1555>(out, in, count);
    }
  }
}

void appendDecodedPixels(common::ByteVector& out, const std::uint8_t* in, std::size_t count,
                         std::size_t stride, std::uint8_t kind) {
  // The bytes are already in the wanted order, so they skip the buffer.
  if (stride == 4) {
    out.insert(out.end(), in, in + count * 4);
    return;
  }
  appendThroughBuffer(out, in, count, stride, 4,
                      [&](std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
                        decodePackedPixels(to, from, n, stride, kind);
                      });
}

void appendEncodedPixels(common::ByteVector& out, const std::uint8_t* in, std::size_t count,
                         std::size_t stride, std::uint8_t kind) {
  if (stride == 4) {
    out.insert(out.end(), in, in + count * 4);
    return;
  }
  // The widths are the reverse of decoding: four bytes in, stride bytes out.
  appendThroughBuffer(out, in, count, 4, stride,
                      [&](std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
                        encodePackedPixels(to, from, n, stride, kind);
                      });
}

}  // namespace resources
