/*
 * Reads and writes the type and size fields in front of a compressed stream. Two bits of the type
 * decide how many size fields there are and how wide, and reader and writer take both from the
 * same helpers, so their layouts agree. The body is carried along unexamined.
 */
#include "resources/project/stream_header.hpp"

#include "common/byte_reader.hpp"
#include "common/byte_writer.hpp"

namespace resources {

namespace {

constexpr std::uint16_t kWideSizes = 0x8000;
constexpr std::uint16_t kCompressedSizeFirst = 0x0100;

std::size_t sizeWidth(std::uint16_t type) {
  return (type & kWideSizes) != 0 ? 4 : 3;
}

}  // namespace

std::uint16_t streamType(common::ByteSpan stream) {
  return common::ByteReader(stream).u16be().value_or(0);
}

// Type 0x10FB gives 2 + 3 = 5 bytes, 0x11FB 2 + 3 * 2 = 8, and 0x91FB 2 + 4 * 2 = 10.
std::size_t streamHeaderLength(std::uint16_t type) {
  return 2 + sizeWidth(type) * ((type & kCompressedSizeFirst) != 0 ? 2 : 1);
}

common::Result<streamHeader> readStreamHeader(common::ByteSpan stream, std::string_view kind) {
  const std::uint16_t type = streamType(stream);
  const std::size_t length = streamHeaderLength(type);
  // Must precede the unchecked reads below. A stream under two bytes has type 0, needs 5 bytes and
  // fails here.
  if (stream.size() < length) return common::failf("truncated {} header", kind);
  // The unpacked size is the last field, so counting back from the header's end skips any
  // compressed size.
  common::ByteReader sizes(stream.subspan(length - sizeWidth(type), sizeWidth(type)));
  const std::uint32_t unpacked = sizeWidth(type) == 4 ? *sizes.u32be() : *sizes.u24be();
  if (unpacked > kMaxUnpackedSize) {
    return common::failf("{} header states {} bytes, more than the 512 MiB working-buffer limit",
                         kind, unpacked);
  }
  return streamHeader{.type = type, .unpackedSize = unpacked, .length = length};
}

common::Result<common::ByteVector> framedStream(std::uint16_t type, std::size_t unpackedSize,
                                                common::ByteSpan body, std::string_view kind) {
  const std::size_t width = sizeWidth(type);
  const std::size_t total = streamHeaderLength(type) + body.size();
  // Needs 64 bits: 4-byte fields give 2^32.
  const std::uint64_t capacity = std::uint64_t{1} << (8 * width);
  if (unpackedSize >= capacity || ((type & kCompressedSizeFirst) != 0 && total >= capacity)) {
    return common::failf("{} output exceeds its {}-bit length capacity", kind, 8 * width);
  }
  common::ByteWriter out(total);
  out.u16be(type);
  const auto size = [&](std::size_t value) {
    if (width == 4) {
      out.u32be(static_cast<std::uint32_t>(value));
    } else {
      out.u24be(static_cast<std::uint32_t>(value));
    }
  };
  // This size counts the header as well as the body.
  if ((type & kCompressedSizeFirst) != 0) size(total);
  size(unpackedSize);
  out.bytes(body);
  return out.take();
}

}  // namespace resources
