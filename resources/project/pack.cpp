// Packing a resource project back into the binary resource: the sections end
// to end in manifest order, and, when one of them changed size, the numbers
// that point at moved sections or state their sizes written anew.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/byte_reader.hpp"
#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "resources/project/compression.hpp"
#include "resources/project/formats.hpp"
#include "resources/project/project.hpp"
#include "resources/project/section_encodings.hpp"
#include "resources/project/stream_header.hpp"
#include "resources/textures/fsh.hpp"

namespace resources {

namespace {

// The sizes and offsets of the rebuilt resource, by the extracted offsets of
// its sections.
struct Layout {
  // Both maps are keyed by extracted offsets because a fixup's Target names its section that way.
  // newOffset has one more entry than the sections need, for the end of the resource.
  std::map<std::int64_t, std::int64_t> newOffset;
  std::map<std::int64_t, std::int64_t> newSize;
};

std::unexpected<common::Error> unrepresentable(std::int64_t position) {
  return common::failf("resource fixup at 0x{:x} cannot be represented", position);
}

// Writes one number anew. A Divisor of 0 asks for the target's new offset, any other for its new
// size in units: a section that is now 400 bytes long with Divisor 2 gives 200, while 401 bytes
// fail because the division must leave no remainder.
common::Status applyFixup(common::ByteVector& out, const fixup& f, const Layout& layout) {
  std::int64_t value = 0;
  if (f.Divisor == 0) {
    const auto it = layout.newOffset.find(f.Target);
    if (it == layout.newOffset.end()) return unrepresentable(f.Position);
    value = it->second;
  } else {
    const auto it = layout.newSize.find(f.Target);
    if (it == layout.newSize.end() || f.Divisor < 0 || it->second % f.Divisor != 0) {
      return common::fail("invalid sample size fixup");
    }
    value = it->second / f.Divisor;
  }
  const auto length = static_cast<std::int64_t>(out.size());
  // The position is compared with length - Width, so a huge Position cannot overflow a sum. Width
  // is limited to 4 before it is used in the shift. A two-byte field holds up to 65535; a negative
  // value becomes a huge unsigned one and is refused as well.
  if (f.Position < 0 || f.Width < 1 || f.Width > 4 || f.Position > length - f.Width ||
      static_cast<std::uint64_t>(value) >= (std::uint64_t{1} << (8 * f.Width))) {
    return unrepresentable(f.Position);
  }
  const auto width = static_cast<std::size_t>(f.Width);
  const auto position = static_cast<std::size_t>(f.Position);
  for (std::size_t i = 0; i < width; ++i) {
    // For the value 0x12345678 in four bytes, big-endian starts with shift 3 and writes 12 34 56
    // 78; otherwise the shift starts at 0 and writes 78 56 34 12.
    const std::size_t shift = f.Endian == "big" ? width - 1 - i : i;
    out[position + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * shift));
  }
  return {};
}

// The stored stream of a compressed project, which the manifest's checksum
// holds to its decoded bytes.
struct storedOriginal {
  common::ByteSpan stream;
  common::ByteVector decoded;
};

common::Result<storedOriginal> decompressedOriginal(const project& manifest,
                                                    const compressionKind& compression,
                                                    common::ByteSpan stored) {
  const std::string name(compression.StoredName);
  auto decoded = compression.decode(stored);
  if (!decoded) return std::unexpected(common::wrap(name, decoded.error()));
  if (digest(*decoded) != manifest.DecodedSHA) {
    return common::failf("{} does not match project checksum", name);
  }
  return storedOriginal{.stream = stored, .decoded = std::move(*decoded)};
}

// The rebuilt container in the project's compression. An unchanged one packs
// back to the stream it was read from; a changed one is compressed anew with
// the stream's own compression and header type. The manifest's checksum of
// the decoded bytes tells the two apart, so only an unchanged container's
// stream is decoded, to prove that it still holds those bytes. Without the
// stored stream (deleted as if it were a backup) the manifest still names the
// compression, so the container is compressed anew in its plain type, and the
// modder hears that it is no longer the stream as extracted.
common::Result<packedResource> compressedAgain(common::ByteVector out, const project& manifest,
                                               const compressionKind& compression,
                                               const fileViews& projectFiles) {
  const std::string name(compression.StoredName);
  const auto stored = projectFiles.find(name);
  if (stored == projectFiles.end()) {
    auto encoded = compression.encode(out, compression.PlainType);
    if (!encoded) return std::unexpected(encoded.error());
    return packedResource{
        .bytes = std::move(*encoded),
        .warnings = {fmt::format("{} is missing (the container as extracted, which an unchanged "
                                 "project packs back to byte for byte); compressed anew",
                                 name)}};
  }
  if (manifest.DecodedSHA.empty() || digest(out) == manifest.DecodedSHA) {
    auto original = decompressedOriginal(manifest, compression, stored->second);
    if (!original) return std::unexpected(original.error());
    if (out == original->decoded) {
      return packedResource{
          .bytes = common::ByteVector(original->stream.begin(), original->stream.end())};
    }
  }
  const std::uint16_t type = streamType(stored->second);
  if (!compression.matches(type)) {
    return common::failf("{}: not a {} stream", name, compression.Name);
  }
  auto encoded = compression.encode(out, type);
  if (!encoded) return std::unexpected(encoded.error());
  return packedResource{.bytes = std::move(*encoded)};
}

// The sections' extracted sizes added up, which is the output's size unless a
// section changed size; never more than the project's files hold, whatever
// the manifest claims.
std::size_t expectedSize(const project& manifest, const fileViews& projectFiles) {
  std::size_t fileBytes = 0;
  for (const auto& [name, content] : projectFiles) fileBytes += content.size();
  std::size_t total = 0;
  for (const section& s : manifest.Sections) {
    // The min keeps total at or below fileBytes, so the subtraction cannot wrap. With 100 bytes of
    // files and sections claiming 80 and 50, the result is 80 + 20 = 100. This matters because the
    // reserve happens before the claimed sizes are checked.
    if (s.Size > 0) total += std::min(static_cast<std::size_t>(s.Size), fileBytes - total);
  }
  return total;
}

// Pack of a project of sections: every project but a model's.
common::Result<packedResource> packSections(const project& manifest, std::string_view formatName,
                                            const Format* format, const fileViews& projectFiles) {
  if (format == nullptr || manifest.Version != 1 || manifest.Format != formatName ||
      (manifest.Compressed && format->plainMagic.empty())) {
    return common::failf("unsupported resource project version/format {}/{} (expected {})",
                         manifest.Version, common::quote(manifest.Format), formatName);
  }
  const compressionKind* compression =
      manifest.Compressed ? compressionNamed(manifest.Compression) : nullptr;
  if (manifest.Compressed && compression == nullptr) {
    return common::failf("unsupported resource compression {}",
                         common::quote(manifest.Compression));
  }

  // An edited shared palette reaches its own section from the images using it.
  const auto palettes = sharedFSHPaletteFiles(manifest, projectFiles);
  if (!palettes) return std::unexpected(palettes.error());
  std::set<std::string> referenced = {std::string(kManifestName)};
  Layout layout;
  common::ByteVector out;
  out.reserve(expectedSize(manifest, projectFiles));
  std::int64_t position = 0;
  bool resized = false;
  for (const section& s : manifest.Sections) {
    if (!validProjectName(s.File) || referenced.contains(s.File) || s.Offset != position ||
        s.Size < 0) {
      return common::failf("invalid project section {}", common::quote(s.File));
    }
    const auto file = projectFiles.find(s.File);
    if (file == projectFiles.end()) return common::failf("missing project file {}", s.File);
    referenced.insert(s.File);
    // Sound samples start on 4-byte boundaries where they did before.
    if (!format->alignedFiles.empty() && s.File.starts_with(format->alignedFiles) &&
        s.Offset % 4 == 0) {
      out.resize((out.size() + 3) / 4 * 4, 0);
    }
    const std::size_t start = out.size();
    const auto palette = palettes->find(s.File);
    const common::ByteSpan content = palette == palettes->end() ? file->second : palette->second;
    if (auto appended = appendSection(out, content, s); !appended) {
      return std::unexpected(common::wrap(s.File, appended.error()));
    }
    const auto length = static_cast<std::int64_t>(out.size() - start);
    if (length != s.Size) {
      const sectionEncoding* encoding = findEncoding(s.Encoding);
      if (encoding == nullptr || !encoding->mayChangeSize) {
        return common::failf("{}: changing section size is not supported ({} -> {})", s.File,
                             s.Size, length);
      }
      resized = true;
    }
    layout.newOffset[s.Offset] = static_cast<std::int64_t>(start);
    layout.newSize[s.Offset] = length;
    position += s.Size;
  }
  layout.newOffset[position] = static_cast<std::int64_t>(out.size());
  if (format->settleSections != nullptr) {
    const auto moved = format->settleSections(out, manifest.Sections, resized);
    if (!moved) return std::unexpected(moved.error());
    for (auto& [extracted, offset] : layout.newOffset) {
      if (moved->by > 0 && offset >= moved->from) offset += moved->by;
    }
    resized = resized || moved->by > 0;
  }

  // Unless something moved, every number keeps the bytes it had.
  if (resized) {
    for (const fixup& f : manifest.Fixups) {
      if (auto applied = applyFixup(out, f, layout); !applied)
        return std::unexpected(applied.error());
    }
    if (format->rewriteSizes != nullptr) {
      if (auto sized = format->rewriteSizes(out); !sized) return std::unexpected(sized.error());
    }
  }
  if (format->finishPack != nullptr) {
    if (auto finished = format->finishPack(out, manifest, projectFiles, layout.newSize);
        !finished) {
      return std::unexpected(finished.error());
    }
  }
  if (compression != nullptr) referenced.insert(std::string(compression->StoredName));
  for (const auto& [name, content] : projectFiles) {
    if (!referenced.contains(name)) return common::failf("unreferenced project file {}", name);
  }
  if (auto valid = Validate(manifest.Format, out, 0); !valid) {
    return std::unexpected(common::wrap("rebuilt " + manifest.Format, valid.error()));
  }
  if (compression == nullptr) return packedResource{.bytes = std::move(out)};
  return compressedAgain(std::move(out), manifest, *compression, projectFiles);
}

}  // namespace

// A backslash or colon is refused because on Windows it can act as a separator or mark a drive.
// Only ".." as a whole first component is refused at the end, so "..a" passes that test.
bool validProjectName(std::string_view name) {
  if (name.empty() || name == "." || name.starts_with('/')) return false;
  if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) {
    return false;
  }
  if (common::cleanSlashPath(name) != name) return false;
  return name != ".." && !name.starts_with("../");
}

common::Result<manifestRead> projectManifest(const fileViews& projectFiles) {
  const auto manifestFile = projectFiles.find(std::string(kManifestName));
  auto manifest = readManifestChecked(manifestFile == projectFiles.end() ? common::ByteSpan()
                                                                         : manifestFile->second);
  if (!manifest) return std::unexpected(common::wrap(kManifestName, manifest.error()));
  return manifest;
}

bool packsAsVersion2(std::string_view name, const project& manifest) {
  const Format* format = findFormat(name);
  return format != nullptr && format->packVersion2 != nullptr && manifest.Version == 2 &&
         manifest.Format == name;
}

common::Result<packedResource> PackFiles(std::string_view name, const fileViews& projectFiles) {
  const auto read = projectManifest(projectFiles);
  if (!read) return std::unexpected(read.error());
  const Format* format = findFormat(name);
  if (packsAsVersion2(name, read->manifest)) return format->packVersion2(*read, projectFiles);
  if (format != nullptr && format->parse == nullptr) format = nullptr;
  fileViews adapted = projectFiles;
  files made;
  std::vector<std::string> warnings;
  if (format != nullptr && format->adaptFiles != nullptr) {
    auto adaptedWarnings = format->adaptFiles(read->manifest, adapted, made);
    if (!adaptedWarnings) return std::unexpected(adaptedWarnings.error());
    warnings = std::move(*adaptedWarnings);
  }
  auto packed = packSections(read->manifest, name, format, adapted);
  if (!packed) return std::unexpected(packed.error());
  warnings.insert(warnings.end(), packed->warnings.begin(), packed->warnings.end());
  packed->warnings = std::move(warnings);
  return packed;
}

common::Result<common::ByteVector> Pack(std::string_view format, const files& projectFiles) {
  auto packed = PackFiles(format, fileViews(projectFiles.begin(), projectFiles.end()));
  if (!packed) return std::unexpected(packed.error());
  return std::move(packed->bytes);
}

}  // namespace resources
