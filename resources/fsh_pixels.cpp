/*
 * Converts runs of pixels between the stored FSH formats and four bytes per pixel in B, G, R, A
 * order. The two run functions choose a path by stride: a copy for 4 bytes, a reorder-free
 * widening or narrowing for 3, and for 2 a loop specialised by format. The single-pixel functions
 * are runs of one. Nothing here checks sizes, so the caller provides count times stride bytes on
 * the packed side and count times 4 on the other.
 */
#include "resources/fsh_pixels.hpp"

#include <cstring>

namespace resources {

namespace {

// Repeats the four bits in both halves of the byte: 0xA becomes 0xAA, and 15 becomes 255.
std::uint32_t expand4(std::uint32_t v) {
  return v * 17;
}
// Fills the low three bits from the top ones, so that full scale is reached: 31 gives 248 | 7 =
// 255, where a plain shift would stop at 248.
std::uint32_t expand5(std::uint32_t v) {
  return (v << 3) | (v >> 2);
}
std::uint32_t expand6(std::uint32_t v) {
  return (v << 2) | (v >> 4);
}

// The 16-bit formats, each as a conversion of one pixel value to and from
// B, G, R, A. Kept apart from the byte order of the stored value, so that the
// loops below see plain arithmetic that the compiler can vectorise.
struct format565 {
  static void decode(std::uint32_t v, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(expand5(v & 0x1F));
    out[1] = static_cast<std::uint8_t>(expand6((v >> 5) & 0x3F));
    out[2] = static_cast<std::uint8_t>(expand5((v >> 11) & 0x1F));
    out[3] = 0xFF;
  }
  // Keeps the top bits of each channel without rounding and drops alpha. The expansion leaves
  // those top bits intact, so decoding and encoding again gives the same 16-bit value.
  static std::uint32_t encode(const std::uint8_t* in) {
    return std::uint32_t{in[0]} >> 3 | (std::uint32_t{in[1]} >> 2) << 5 |
           (std::uint32_t{in[2]} >> 3) << 11;
  }
};

struct format1555 {
  static void decode(std::uint32_t v, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(expand5(v & 0x1F));
    out[1] = static_cast<std::uint8_t>(expand5((v >> 5) & 0x1F));
    out[2] = static_cast<std::uint8_t>(expand5((v >> 10) & 0x1F));
    // The single alpha bit becomes 0 or, by unsigned wraparound cut to a byte, 0xFF.
    out[3] = static_cast<std::uint8_t>(0 - ((v >> 15) & 1));
  }
  // Alpha survives as one bit: 128 and above set it, 127 and below clear it.
  static std::uint32_t encode(const std::uint8_t* in) {
    return std::uint32_t{in[0]} >> 3 | (std::uint32_t{in[1]} >> 3) << 5 |
           (std::uint32_t{in[2]} >> 3) << 10 | (std::uint32_t{in[3]} >> 7) << 15;
  }
};

struct format4444 {
  static void decode(std::uint32_t v, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(expand4(v & 0xF));
    out[1] = static_cast<std::uint8_t>(expand4((v >> 4) & 0xF));
    out[2] = static_cast<std::uint8_t>(expand4((v >> 8) & 0xF));
    out[3] = static_cast<std::uint8_t>(expand4((v >> 12) & 0xF));
  }
  static std::uint32_t encode(const std::uint8_t* in) {
    return std::uint32_t{in[0]} >> 4 | (std::uint32_t{in[1]} >> 4) << 4 |
           (std::uint32_t{in[2]} >> 4) << 8 | (std::uint32_t{in[3]} >> 4) << 12;
  }
};

// Assembled bytewise, so neither the host's byte order nor the alignment of in matters.
std::uint32_t load16(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8;
}

void store16(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

template <typename Format>
void decode16(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Format::decode(load16(in + 2 * i), out + 4 * i);
}

template <typename Format>
void encode16(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) store16(out + 2 * i, Format::encode(in + 4 * i));
}

void decodeBGR(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[4 * i] = in[3 * i];
    out[4 * i + 1] = in[3 * i + 1];
    out[4 * i + 2] = in[3 * i + 2];
    out[4 * i + 3] = 0xFF;
  }
}

void encodeBGR(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[3 * i] = in[4 * i];
    out[3 * i + 1] = in[4 * i + 1];
    out[3 * i + 2] = in[4 * i + 2];
  }
}

}  // namespace

// 0 marks an unknown code; imageSection then computes zero pixel bytes and refuses the image.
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

// The stride decides first, and kind counts only for stride 2, where whatever is neither 4444 nor
// 565 is read as 1555. Any stride other than 2, 3 or 4 leaves out untouched, which includes the 1
// of indexed images. The two buffers must not overlap, since stride 4 uses memcpy.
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
      decode16<format1555>(out, in, count);
    }
  }
}

// The inverse, with the same choice of format. Strides 2 and 3 lose data: 3 drops alpha, and 2
// cuts the channels down to the bits the format has.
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

}  // namespace resources
