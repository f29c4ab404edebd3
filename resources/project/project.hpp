#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/models/fce_metadata.hpp"

// Resource projects: the folder form of one binary game resource, made of one
// editable file per section of the resource and the manifest
// ".zelkresource.json" that records where the sections sit and which numbers
// of the resource follow them when their sizes change.
namespace resources {

inline constexpr std::string_view kManifestName = ".zelkresource.json";
inline constexpr std::string_view kOriginalRefPackName = "original.refpack";

// The sample format of a "wav" section.
struct pcm {
  std::int64_t Channels = 0;
  std::int64_t Bits = 0;
  std::int64_t Rate = 0;
  bool operator==(const pcm&) const = default;
};

// One contiguous byte range of the (decompressed) resource, held in one
// project file.
struct section {
  std::string File{};
  std::int64_t Offset = 0;
  std::int64_t Size = 0;
  std::string Encoding{};
  // What the encoding needs beside the file: an image header, the bytes of an
  // image block behind its pixels.
  common::ByteVector Header{};
  common::ByteVector Footer{};
  std::optional<pcm> Audio{};
  bool operator==(const section&) const = default;
};

// A number inside the resource that states the offset of a section (Divisor 0)
// or its size divided by Divisor.
struct fixup {
  std::int64_t Position = 0;
  std::int64_t Width = 0;
  // "big" for most significant byte first; anything else is little-endian.
  std::string Endian{};
  std::int64_t Target = 0;
  std::int64_t Divisor = 0;
  bool operator==(const fixup&) const = default;
};

struct project {
  std::int64_t Version = 0;
  std::string Format{};
  std::vector<section> Sections{};
  std::vector<fixup> Fixups{};
  bool Compressed = false;
  // The compression of a compressed resource (a row of compression.hpp);
  // empty for RefPack.
  std::string Compression{};
  std::string DecodedSHA{};
  // The model metadata of a version-2 model project.
  std::optional<fceMetadata> FCE{};

  // Runs the format's parser, which appends the sections and fixups it finds.
  common::Status parse(common::ByteSpan data);
  // Orders the sections by offset and fills every gap with a "raw" section, so
  // that they cover the data contiguously from offset 0 to its end.
  common::Status cover(common::ByteSpan data);

  // The format parsers behind parse.
  common::Status parseCRD(common::ByteSpan data);
  common::Status parseFSH(common::ByteSpan data);
  common::Status parseART(common::ByteSpan data);
  common::Status parseBNK(common::ByteSpan data);
  common::Status parseFCE(common::ByteSpan data);

  bool operator==(const project&) const = default;
};

// Relative file name (with "/") -> content.
using files = std::map<std::string, common::ByteVector>;
// The same with the contents borrowed (a folder's mapped files, say), which the
// caller keeps alive and unchanged while they are used.
using fileViews = std::map<std::string, common::ByteSpan>;
// A project file as consecutive pieces: bytes made for it, and parts of the
// resource that it holds unchanged (pixels, samples), which share the
// resource's owner and so keep its bytes alive.
using filePieces = std::vector<common::SharedBytes>;
using pieceFiles = std::map<std::string, filePieces>;

// Receives a file's bytes piece by piece; a failure ends the file.
using pieceSink = std::function<common::Status(common::ByteSpan)>;

// One file of an extracted project: its pieces, or, for a text too large to
// hold whole, a producer that makes it piece by piece while it is written.
struct extractedFile {
  filePieces pieces{};
  std::function<common::Status(const pieceSink&)> produce{};

  // Hands the file's bytes to sink in order.
  common::Status writeTo(const pieceSink& sink) const;
  common::ByteVector joined() const;
};
using extractedFiles = std::map<std::string, extractedFile>;

// What packing made, and what the user should hear about it.
struct packedResource {
  common::ByteVector bytes{};
  std::vector<std::string> warnings{};
};

// The manifest as JSON, with its final line feed.
std::string manifestJSON(const project& manifest);
// Reads a manifest: keys in any order and of any letter case, unknown keys
// ignored, absent keys left at zero.
common::Result<project> readManifest(common::ByteSpan json);
// A manifest as read, and the first key that no member of its records has,
// which a model project refuses.
struct manifestRead {
  project manifest{};
  std::optional<common::Error> unknownKey{};
};
common::Result<manifestRead> readManifestChecked(common::ByteSpan json);
// The manifest of a project's files, checked, its errors named after its file.
common::Result<manifestRead> projectManifest(const fileViews& projectFiles);
// Whether a project of the manifest is packed by its format's second version
// of projects (a model's OBJ files) rather than by sections.
bool packsAsVersion2(std::string_view format, const project& manifest);

bool Supported(std::string_view format);
// The files of a project, what they take over unchanged from the resource
// shared with data rather than copied. Producers refer to data, which must
// outlive them.
common::Result<extractedFiles> ExtractFiles(std::string_view format,
                                            const common::SharedBytes& data);
// ExtractFiles with every file made whole.
common::Result<files> Extract(std::string_view format, common::ByteSpan data);
// The resource of a project's files, with warnings about what changed on the
// way.
common::Result<packedResource> PackFiles(std::string_view format, const fileViews& projectFiles);
// PackFiles of files held whole, without the warnings.
common::Result<common::ByteVector> Pack(std::string_view format, const files& projectFiles);
common::Status Validate(std::string_view format, common::ByteSpan data,
                        std::int64_t maxTextureSize);

// The SHA-256 of data as 64 lower-case hexadecimal digits.
std::string digest(common::ByteSpan data);
// Whether a section's file name is a clean relative name inside the project.
bool validProjectName(std::string_view name);

// How a section's bytes become the file a user edits, and back.
common::Result<common::ByteVector> exportSection(common::ByteSpan data, const section& s);
common::Result<common::ByteVector> importSection(common::ByteSpan data, const section& s);
// exportSection as pieces, parts of data among them.
common::Result<filePieces> exportSectionPieces(const common::SharedBytes& data, const section& s);
// importSection with the section's bytes appended to out; on failure out may
// hold part of them.
common::Status appendSection(common::ByteVector& out, common::ByteSpan data, const section& s);

}  // namespace resources
