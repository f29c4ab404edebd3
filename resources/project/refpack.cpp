#include "resources/project/refpack.hpp"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.hpp"
#include "common/byte_writer.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

using common::ByteSpan;
using common::ByteVector;

// No stream makes more than 257 output bytes per byte of commands: a
// four-byte command copies at most 1028 bytes.
constexpr std::size_t kMaxGrowth = 257;

constexpr char kLiteralOutside[] = "RefPack literal outside stream/output";

// Command bytes 0x00 to 0xDF copy earlier output: 1, 2 or 3 more command bytes,
// then 0 to 3 literals, then the back-reference.
std::size_t copyCommandTail(std::uint8_t b0) {
  if (b0 < 0x80) return 1;
  if (b0 < 0xC0) return 2;
  return 3;
}

struct CopyCommand {
  std::size_t literals;
  std::size_t length;
  std::size_t distance;
};

CopyCommand copyCommand(std::uint8_t b0, ByteSpan tail) {
  const std::size_t c0 = b0;
  const std::size_t c1 = tail[0];
  if (c0 < 0x80) return {c0 & 0x03, ((c0 >> 2) & 0x07) + 3, (((c0 & 0x60) << 3) | c1) + 1};
  const std::size_t c2 = tail[1];
  if (c0 < 0xC0) return {c1 >> 6, (c0 & 0x3F) + 4, (((c1 & 0x3F) << 8) | c2) + 1};
  const std::size_t c3 = tail[2];
  return {c0 & 0x03, (((c0 & 0x0C) << 6) | c3) + 5, (((c0 & 0x10) << 12) | (c1 << 8) | c2) + 1};
}

// Appends length bytes, each one taken from distance bytes behind it, as a
// byte-by-byte copy would: a distance shorter than the length repeats the last
// distance bytes.
void copyBack(std::uint8_t* to, std::size_t distance, std::size_t length) {
  const std::uint8_t* from = to - distance;
  if (distance >= length) {
    std::memcpy(to, from, length);
  } else if (distance == 1) {
    std::memset(to, *from, length);
  } else {
    // The bytes from `from` on repeat every distance bytes, so copying all that
    // lies between from and to keeps the pattern in step and doubles the
    // copied block each round.
    while (length > 0) {
      const std::size_t block = std::min(static_cast<std::size_t>(to - from), length);
      std::memcpy(to, from, block);
      to += block;
      length -= block;
    }
  }
}

// A pass over the commands either decodes them, or only checks them and
// counts the output they would make.
enum class Pass { check, decode };

// Every command is checked against what is left of the input and of the
// output before it moves a byte. A decoding pass allocates the output once at
// the header's length and fills it front to back; a checking pass moves no
// bytes, and since the checks depend on counts only, it fails exactly where
// decoding would.
template <Pass pass>
common::Result<ByteVector> decodeCommands(ByteSpan in, std::size_t length) {
  ByteVector output(pass == Pass::decode ? length : 0);
  std::uint8_t* const out = output.data();
  std::size_t read = 0;
  std::size_t written = 0;

  // Moves count literal bytes from the input to the output, if both hold them.
  const auto literals = [&](std::size_t count) {
    if (count > in.size() - read || count > length - written) return false;
    if (pass == Pass::decode && count != 0) {
      std::memcpy(out + written, in.data() + read, count);
    }
    read += count;
    written += count;
    return true;
  };

  while (read < in.size()) {
    const std::uint8_t b0 = in[read++];
    if (b0 >= 0xFC) {
      if (!literals(b0 & 0x03u)) return common::fail(kLiteralOutside);
      if (written != length) {
        return common::failf("RefPack length {} does not match header {}", written, length);
      }
      return output;
    }
    if (b0 >= 0xE0) {
      if (!literals(((b0 & 0x1Fu) << 2) + 4)) return common::fail(kLiteralOutside);
      continue;
    }
    const std::size_t tail = copyCommandTail(b0);
    if (tail > in.size() - read) return common::fail("truncated RefPack command");
    const CopyCommand command = copyCommand(b0, in.subspan(read, tail));
    read += tail;
    if (!literals(command.literals)) return common::fail(kLiteralOutside);
    if (command.distance == 0 || command.distance > written || command.length > length - written) {
      return common::fail("invalid RefPack back-reference");
    }
    if constexpr (pass == Pass::decode) copyBack(out + written, command.distance, command.length);
    written += command.length;
  }
  return common::fail("missing RefPack terminator");
}

}  // namespace

bool isRefPackType(std::uint16_t type) {
  return (type & 0x7EFF) == 0x10FB;
}

common::Result<ByteVector> decodeRefPack(ByteSpan data) {
  if (data.size() < 5 || !isRefPackType(streamType(data))) {
    return common::fail("expected SHPI or EA RefPack stream");
  }
  const auto header = readStreamHeader(data, "RefPack");
  if (!header) return std::unexpected(header.error());
  const std::size_t length = header->unpackedSize;
  const ByteSpan commands = data.subspan(header->length);
  // Commands too few to make the length the header claims fail whatever they
  // hold. A short hostile stream claiming megabytes is refused by a checking pass
  // before anything is allocated for it.
  if (length / kMaxGrowth > commands.size()) {
    if (auto checked = decodeCommands<Pass::check>(commands, length); !checked) return checked;
  }
  return decodeCommands<Pass::decode>(commands, length);
}

}  // namespace resources
