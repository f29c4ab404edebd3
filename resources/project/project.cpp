/*
 * Turns a binary resource into the files of an editable project, and checks resources without
 * writing any. Extraction decompresses the data if needed, lets the format's parser list the
 * sections, has cover fill the gaps between them, and then exports one file per section beside the
 * manifest. Validation takes the same path up to cover but keeps only the verdict. A format may
 * replace either path with a function of its own. Section offsets count from the start of the
 * decompressed bytes, so parse, cover and the slicing must all see the same buffer.
 */
#include "resources/project/project.hpp"

#include <fmt/format.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <array>

#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/formats.hpp"
#include "resources/project/section_encodings.hpp"

namespace resources {

namespace {

// A resource of a format stored compressed when it lacks its magic: its
// decoded bytes and compression, or nothing when it is stored plain.
common::Result<std::optional<decompressed>> unpacked(const Format& format, common::ByteSpan data) {
  const std::string_view magic = format.plainMagic;
  // Data shorter than the magic counts as lacking it and goes to decompress, while a format
  // without a magic is taken as plain.
  if (magic.empty() ||
      (data.size() >= magic.size() && common::asText(data.first(magic.size())) == magic)) {
    return std::nullopt;
  }
  return decompress(data);
}

section gapSection(std::int64_t offset, std::int64_t end, bool reachesEnd) {
  section gap;
  // The offset in the name keeps the gaps of one resource apart: a gap at 28 becomes
  // opaque_0000001c.bin. A resource with no sections at all is one gap from 0 to the end, named
  // opaque_00000000.bin rather than header.bin.
  gap.File = offset == 0 && !reachesEnd ? "header.bin" : fmt::format("opaque_{:08x}.bin", offset);
  gap.Offset = offset;
  gap.Size = end - offset;
  gap.Encoding = "raw";
  return gap;
}

}  // namespace

bool Supported(std::string_view format) {
  return resourceFormatNamed(format) != nullptr;
}

common::Status extractedFile::writeTo(const pieceSink& sink) const {
  // A producer takes precedence, and pieces are then ignored.
  if (produce) return produce(sink);
  for (const common::SharedBytes& piece : pieces) {
    if (auto written = sink(piece.span()); !written) return written;
  }
  return {};
}

common::ByteVector extractedFile::joined() const {
  if (!produce) return common::joinBytes(pieces);
  common::ByteVector bytes;
  (void)produce([&bytes](common::ByteSpan piece) -> common::Status {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return {};
  });
  return bytes;
}

std::string digest(common::ByteSpan data) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, data.size(), data.data());
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> hash{};
  sha256_digest(&context, hash.size(), hash.data());
  std::string text;
  text.reserve(2 * hash.size());
  // Two digits per byte keep leading zeros, so 0x0a gives "0a" and the text has a fixed length.
  for (const std::uint8_t byte : hash) text += fmt::format("{:02x}", byte);
  return text;
}

common::Status project::parse(common::ByteSpan data) {
  const resources::Format* format = findFormat(Format);
  if (format == nullptr || format->parse == nullptr) {
    return common::failf("unsupported resource format {}", common::quote(Format));
  }
  return (this->*format->parse)(data);
}

common::Status project::cover(common::ByteSpan data) {
  // The stable order matters for equal offsets: an empty section at 16 listed before one of 8
  // bytes at 16 passes, while the reverse order fails because position is already 24.
  std::stable_sort(Sections.begin(), Sections.end(),
                   [](const section& a, const section& b) { return a.Offset < b.Offset; });
  const auto length = static_cast<std::int64_t>(data.size());
  std::vector<section> covered;
  // Between and around n sections lie at most n + 1 gaps.
  covered.reserve(Sections.size() * 2 + 1);
  std::int64_t position = 0;
  for (section& s : Sections) {
    // Size is compared with the room left rather than added to Offset, so large values cannot
    // overflow. A negative offset fails the first test, as position starts at 0. After a failure
    // the sections already passed have been moved out, so Sections is no longer usable.
    if (s.Offset < position || s.Size < 0 || s.Offset > length || s.Size > length - s.Offset) {
      return common::failf("invalid or overlapping section {}", s.File);
    }
    if (position < s.Offset) covered.push_back(gapSection(position, s.Offset, false));
    position = s.Offset + s.Size;
    covered.push_back(std::move(s));
  }
  if (position < length) covered.push_back(gapSection(position, length, true));
  Sections = std::move(covered);
  return {};
}

namespace {

// Extraction of a project of sections: one file per section and the manifest.
common::Result<extractedFiles> extractSections(const Format& format,
                                               const common::SharedBytes& data) {
  project manifest;
  manifest.Version = 1;
  manifest.Format = std::string(format.Name);
  extractedFiles projectFiles;

  auto decoded = unpacked(format, data.span());
  if (!decoded) return std::unexpected(decoded.error());
  common::SharedBytes resource = data;
  if (*decoded) {
    const compressionKind& kind = *(*decoded)->kind;
    manifest.Compressed = true;
    // RefPack, which manifests name by leaving the member out, keeps the
    // manifests of older projects unchanged.
    if (&kind != compressionNamed("")) manifest.Compression = std::string(kind.Name);
    // Taken before the decoded bytes are moved into resource below.
    manifest.DecodedSHA = digest((*decoded)->bytes);
    // The compressed stream is kept whole as a file of its own, sharing data's bytes.
    projectFiles[std::string(kind.StoredName)].pieces = {data};
    resource = common::SharedBytes::own(std::move((*decoded)->bytes));
  }

  if (auto parsed = manifest.parse(resource.span()); !parsed) {
    return std::unexpected(common::wrap(manifest.Format, parsed.error()));
  }
  if (auto covered = manifest.cover(resource.span()); !covered) {
    return std::unexpected(common::wrap(manifest.Format, covered.error()));
  }
  for (const section& s : manifest.Sections) {
    // cover has already proved that each range lies inside the resource, so the slice is used
    // without a test.
    const auto bytes =
        resource.slice(static_cast<std::size_t>(s.Offset), static_cast<std::size_t>(s.Size));
    auto file = exportSectionPieces(*bytes, s);
    if (!file) return std::unexpected(common::wrap(s.File, file.error()));
    projectFiles.insert_or_assign(s.File, extractedFile{.pieces = std::move(*file)});
  }
  const std::string json = manifestJSON(manifest);
  // Written last, so the manifest replaces a section file that happens to have its name.
  projectFiles.insert_or_assign(std::string(kManifestName),
                                extractedFile{.pieces = {common::SharedBytes::own(
                                                  common::ByteVector(json.begin(), json.end()))}});
  return projectFiles;
}

}  // namespace

common::Result<extractedFiles> ExtractFiles(std::string_view name,
                                            const common::SharedBytes& data) {
  const Format* format = resourceFormatNamed(name);
  if (format == nullptr) {
    // This form, without the leading dot and in lower case, serves only the error message; the
    // lookup above had the name as given.
    std::string normalised(name.starts_with('.') ? name.substr(1) : name);
    normalised = common::toLower(normalised);
    return std::unexpected(common::wrap(
        normalised,
        common::Error{fmt::format("unsupported resource format {}", common::quote(normalised))}));
  }
  if (format->extract != nullptr) return format->extract(data);
  return extractSections(*format, data);
}

common::Result<files> Extract(std::string_view format, common::ByteSpan data) {
  // Borrowing is enough because each file is joined into bytes of its own before the function
  // returns.
  const auto extracted = ExtractFiles(format, common::SharedBytes::borrow(data));
  if (!extracted) return std::unexpected(extracted.error());
  files projectFiles;
  for (const auto& [name, file] : *extracted) {
    // The source map is already in key order, so the end is the right hint for each insertion.
    projectFiles.emplace_hint(projectFiles.end(), name, file.joined());
  }
  return projectFiles;
}

common::Status Validate(std::string_view name, common::ByteSpan data, std::int64_t maxTextureSize) {
  const Format* format = findFormat(name);
  if (format != nullptr && format->validate != nullptr) {
    return format->validate(data, maxTextureSize);
  }
  // Declared outside the block because data may point into its bytes until the function returns.
  std::optional<decompressed> decoded;
  if (format != nullptr) {
    auto unpackedData = unpacked(*format, data);
    if (!unpackedData) return std::unexpected(unpackedData.error());
    decoded = std::move(*unpackedData);
    if (decoded) data = decoded->bytes;
  }
  project manifest;
  manifest.Format = std::string(name);
  // An unknown format ends here, since parse looks up the same name and fails; format is therefore
  // not null below.
  if (auto parsed = manifest.parse(data); !parsed) return parsed;
  // A limit of zero or less turns the check off. Sizes equal to the limit pass: with 1024, a
  // texture of 1024x512 is accepted and one of 1025x512 is refused.
  if (format->limitsTextureSize && maxTextureSize > 0) {
    const auto limit = static_cast<std::uint64_t>(maxTextureSize);
    for (const section& s : manifest.Sections) {
      const auto size = imageSize(s);
      if (size && (size->width > limit || size->height > limit)) {
        return common::failf("{}: texture {}x{} exceeds {}x{}", s.File, size->width, size->height,
                             maxTextureSize, maxTextureSize);
      }
    }
  }
  // Run for its range and overlap checks alone; the filled-in sections are dropped with the
  // manifest.
  return manifest.cover(data);
}

}  // namespace resources
