/*
 * Splits a game resource into project files and checks resources without writing any.
 * ExtractPieces() unpacks a compressed FSH, lets parse() find the sections, has cover() fill the
 * gaps between them, then exports each section and adds the manifest. Extract() joins those pieces
 * into plain byte files. Validate() runs the same parse and cover, with texture limits in between.
 * The sections are kept in the project object, so parse() must come before cover(). Extraction of
 * "fce" bypasses all this and yields OBJ files.
 */
#include "resources/project.hpp"

#include <fmt/format.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <array>

#include "common/byte_reader.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/art.hpp"
#include "resources/fce_obj.hpp"
#include "resources/refpack.hpp"
#include "resources/tga.hpp"

namespace resources {

namespace {

// One leading dot dropped, lower-cased.
std::string normalisedFormat(std::string_view format) {
  if (format.starts_with('.')) format.remove_prefix(1);
  return common::toLower(format);
}

// An FSH resource that does not begin with "SHPI" is stored RefPack-compressed:
// its decoded bytes, or nothing for every other resource.
common::Result<std::optional<common::ByteVector>> unpackedFSH(std::string_view format,
                                                              common::ByteSpan data) {
  // The format is compared as given, so it must already be in lower case. Data shorter than 4
  // bytes cannot hold the magic and goes to the decoder, whose error the callers pass on.
  if (format != "fsh" || (data.size() >= 4 && common::asText(data.first(4)) == "SHPI")) {
    return std::nullopt;
  }
  return decodeRefPack(data);
}

section gapSection(std::int64_t offset, std::int64_t end, bool reachesEnd) {
  section gap;
  // "header.bin" is only for a gap at the start that a section follows. A resource without
  // sections becomes "opaque_00000000.bin", and a gap from 16 to 64 becomes "opaque_00000010.bin"
  // with size 48.
  gap.File = offset == 0 && !reachesEnd ? "header.bin" : fmt::format("opaque_{:08x}.bin", offset);
  gap.Offset = offset;
  gap.Size = end - offset;
  gap.Encoding = "raw";
  return gap;
}

}  // namespace

// Covers the formats that parse() knows. "tga" is not among them, although Validate() accepts it.
bool Supported(std::string_view format) {
  const std::string name = normalisedFormat(format);
  return name == "fce" || name == "fsh" || name == "art" || name == "bnk" || name == "ctb" ||
         name == "ltb";
}

// SHA-256 as 64 lower-case hexadecimal digits.
std::string digest(common::ByteSpan data) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, data.size(), data.data());
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> hash{};
  sha256_digest(&context, hash.size(), hash.data());
  std::string text;
  text.reserve(2 * hash.size());
  for (const std::uint8_t byte : hash) text += fmt::format("{:02x}", byte);
  return text;
}

common::Status project::parse(common::ByteSpan data) {
  if (Format == "fsh") return parseFSH(data);
  if (Format == "art") return parseART(data);
  if (Format == "bnk") return parseBNK(data);
  if (Format == "fce") return parseFCE(data);
  if (Format == "ctb" || Format == "ltb") return parseCRD(data);
  return common::failf("unsupported resource format {}", common::quote(Format));
}

common::Status project::cover(common::ByteSpan data) {
  // Sections with equal offsets keep the order in which they were added. That matters for empty
  // ones: an empty section passes before a non-empty one at the same offset, but after it would
  // count as overlapping.
  std::stable_sort(Sections.begin(), Sections.end(),
                   [](const section& a, const section& b) { return a.Offset < b.Offset; });
  const auto length = static_cast<std::int64_t>(data.size());
  std::vector<section> covered;
  // The upper bound: one gap ahead of each section and one at the end.
  covered.reserve(Sections.size() * 2 + 1);
  std::int64_t position = 0;
  for (section& s : Sections) {
    // position is never negative, so the first test also rules out negative offsets. The size is
    // compared with what is left after the offset, because adding the two could overflow.
    if (s.Offset < position || s.Size < 0 || s.Offset > length || s.Size > length - s.Offset) {
      return common::failf("invalid or overlapping section {}", s.File);
    }
    // With 100 bytes and sections at 20 to 50 and 60 to 100, this adds "header.bin" for 0 to 20
    // and "opaque_00000032.bin" for 50 to 60. Afterwards the sections adjoin and make up the whole
    // resource.
    if (position < s.Offset) covered.push_back(gapSection(position, s.Offset, false));
    position = s.Offset + s.Size;
    covered.push_back(std::move(s));
  }
  if (position < length) covered.push_back(gapSection(position, length, true));
  Sections = std::move(covered);
  return {};
}

common::Result<files> Extract(std::string_view format, common::ByteSpan data) {
  if (normalisedFormat(format) == "fce") return extractFCEOBJ(data);
  // The data is only borrowed, which suffices because the pieces are joined into new byte vectors
  // before this function returns.
  const auto extracted = ExtractPieces(format, common::SharedBytes::borrow(data));
  if (!extracted) return std::unexpected(extracted.error());
  files projectFiles;
  for (const auto& [name, pieces] : *extracted) {
    projectFiles.emplace_hint(projectFiles.end(), name, common::joinBytes(pieces));
  }
  return projectFiles;
}

common::Result<pieceFiles> ExtractPieces(std::string_view format, const common::SharedBytes& data) {
  project manifest;
  manifest.Version = 1;
  manifest.Format = normalisedFormat(format);
  // A model becomes OBJ files rather than sections.
  if (manifest.Format == "fce") {
    auto model = extractFCEOBJ(data.span());
    if (!model) return std::unexpected(model.error());
    pieceFiles projectFiles;
    for (auto& [name, content] : *model) {
      projectFiles.emplace_hint(projectFiles.end(), name,
                                filePieces{common::SharedBytes::own(std::move(content))});
    }
    return projectFiles;
  }
  pieceFiles projectFiles;

  auto unpacked = unpackedFSH(manifest.Format, data.span());
  if (!unpacked) return std::unexpected(unpacked.error());
  common::SharedBytes resource = data;
  if (*unpacked) {
    manifest.Compressed = true;
    // The digest is taken before the decoded bytes are moved into resource below. From then on
    // section offsets refer to the decoded bytes, while the compressed original is kept as a file
    // of its own.
    manifest.DecodedSHA = digest(**unpacked);
    projectFiles.emplace(kOriginalRefPackName, filePieces{data});
    resource = common::SharedBytes::own(std::move(**unpacked));
  }

  if (auto parsed = manifest.parse(resource.span()); !parsed) {
    return std::unexpected(common::wrap(manifest.Format, parsed.error()));
  }
  if (auto covered = manifest.cover(resource.span()); !covered) {
    return std::unexpected(common::wrap(manifest.Format, covered.error()));
  }
  for (const section& s : manifest.Sections) {
    // cover() has established that each offset and size is non-negative and inside the resource,
    // which is why the slice is dereferenced without a test.
    const auto bytes =
        resource.slice(static_cast<std::size_t>(s.Offset), static_cast<std::size_t>(s.Size));
    auto file = exportSectionPieces(*bytes, s);
    if (!file) return std::unexpected(common::wrap(s.File, file.error()));
    projectFiles.insert_or_assign(s.File, std::move(*file));
  }
  const std::string json = manifestJSON(manifest);
  projectFiles.insert_or_assign(
      std::string(kManifestName),
      filePieces{common::SharedBytes::own(common::ByteVector(json.begin(), json.end()))});
  return projectFiles;
}

common::Status Validate(std::string_view format, common::ByteSpan data,
                        std::int64_t maxTextureSize) {
  if (format == "tga") {
    // Clamped before the cast so that large limits do not wrap: 2^40 becomes INT32_MAX, and
    // anything below -1 becomes -1.
    const int limit = static_cast<int>(std::clamp<std::int64_t>(maxTextureSize, -1, INT32_MAX));
    return validateCarTGA(data, limit);
  }
  const auto unpacked = unpackedFSH(format, data);
  if (!unpacked) return std::unexpected(unpacked.error());
  // data now views the buffer in unpacked, which therefore has to live until the function returns.
  if (*unpacked) data = **unpacked;
  project manifest;
  manifest.Format = std::string(format);
  if (auto parsed = manifest.parse(data); !parsed) return parsed;
  // A limit of 0 or less turns the texture check off for these formats.
  if ((format == "fsh" || format == "art") && maxTextureSize > 0) {
    for (const section& s : manifest.Sections) {
      std::uint64_t width = 0;
      std::uint64_t height = 0;
      if (const auto size = artDimensions(s); s.Encoding == "art-image" && size) {
        width = size->width;
        height = size->height;
      } else if (s.Encoding == "fsh-image" && s.Header.size() >= 8) {
        // Width is the 16-bit value at byte 4 of the header and height the one at byte 6, so the 8
        // bytes required above cover both.
        width = common::ByteReader(s.Header).from(4).u16le().value_or(0);
        height = common::ByteReader(s.Header).from(6).u16le().value_or(0);
      } else {
        continue;
      }
      const auto limit = static_cast<std::uint64_t>(maxTextureSize);
      if (width > limit || height > limit) {
        return common::failf("{}: texture {}x{} exceeds {}x{}", s.File, width, height,
                             maxTextureSize, maxTextureSize);
      }
    }
  }
  // Layout errors are reported last, after a texture that is too large.
  return manifest.cover(data);
}

}  // namespace resources
