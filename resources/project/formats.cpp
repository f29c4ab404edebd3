/*
 * Holds the table that ties each format name to its parser, codecs, size fixes and media
 * functions, and the lookups that other code goes through to reach a row. A hook a row does not
 * set stays null or empty. The last two functions build on that: one extracts a resource and reads
 * its manifest, the other swaps one project file and packs the result again.
 */
#include "resources/project/formats.hpp"

#include <algorithm>
#include <array>

#include "common/byte_reader.hpp"
#include "common/path_text.hpp"
#include "common/utf8.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/performance/carp_project.hpp"
#include "resources/textures/art.hpp"
#include "resources/textures/fsh.hpp"
#include "resources/textures/tga.hpp"

namespace resources {

namespace {

// The container keeps its total size as a little-endian number at offset 4, which is stale once a
// section has grown or shrunk.
common::Status rewriteSHPISize(common::ByteVector& out) {
  if (out.size() < 16) return common::fail("rebuilt SHPI header is truncated");
  common::writeLittleEndian32(&out[4], static_cast<std::uint32_t>(out.size()));
  return {};
}

common::Status rewriteBankPoolSize(common::ByteVector& out) {
  if (out.size() < 20) return common::fail("rebuilt BNK header is truncated");
  const auto length = static_cast<std::uint32_t>(out.size());
  // Offset 8 holds where the pool starts and offset 12 takes its size: a 1000-byte file with its
  // pool at 200 gets 800. The bounds keep the subtraction from wrapping and the pool out of the
  // header's 20 bytes; a pool at the very end gets size 0.
  const std::uint32_t pool = common::ByteReader(out).from(8).u32le().value_or(0);
  if (pool < 20 || pool > length) return common::fail("rebuilt BNK pool lies outside file");
  common::writeLittleEndian32(&out[12], length - pool);
  return {};
}

// Clamped before the cast, because a limit wider than an int would otherwise change its value;
// anything below -1 becomes -1.
common::Status validateTGA(common::ByteSpan data, std::int64_t maxTextureSize) {
  return validateCarTGA(data,
                        static_cast<int>(std::clamp<std::int64_t>(maxTextureSize, -1, INT32_MAX)));
}

// Texture containers are stored as ".fsh", and RefPack-compressed ones often as
// ".qfs".
constexpr std::array<std::string_view, 2> kFSHExtensions = {"fsh", "qfs"};

// The media faces.
constexpr imageFace kFSHImages{
    .list = listFSHImages, .decode = fshImageRGBA, .replace = replaceFSHImage};
constexpr imageFace kARTImages{
    .list = listARTImages, .decode = artImageRGBA, .replace = replaceARTImage};
constexpr imageFace kTGAImages{
    .list = listTGAImages, .decode = tgaImageRGBA, .replace = replaceTGAImage};
constexpr soundFace kBankSamples{
    .list = listBankSamples, .decode = bankSamplePCM, .replace = replaceBankSample};

// The resource formats in the order the help lists them, then the car images
// that Validate checks and that have no project.
constexpr std::size_t kResourceFormats = 7;
// Order matters: Formats() shows the first kResourceFormats rows, so a new resource format goes
// before "tga" and raises that count.
constexpr std::array<Format, kResourceFormats + 1> kFormats = {{
    {.Name = "fce",
     .parse = &project::parseFCE,
     .extract = extractFCEOBJ,
     .packVersion2 = packFCEOBJ},
    {.Name = "fsh",
     .Extensions = kFSHExtensions,
     .parse = &project::parseFSH,
     .plainMagic = "SHPI",
     .limitsTextureSize = true,
     .rewriteSizes = rewriteSHPISize,
     .images = &kFSHImages},
    {.Name = "art", .parse = &project::parseART, .limitsTextureSize = true, .images = &kARTImages},
    {.Name = "bnk",
     .parse = &project::parseBNK,
     .alignedFiles = "sample_",
     .rewriteSizes = rewriteBankPoolSize,
     .settleSections = clearBankPool,
     .finishPack = writeBankLoops,
     .adaptFiles = adaptBankFiles,
     .sounds = &kBankSamples},
    {.Name = "ctb", .parse = &project::parseCRD},
    {.Name = "ltb", .parse = &project::parseCRD},
    // The car's performance data, known by its name (formatOfFile).
    {.Name = "carp", .extract = extractCarp, .packVersion2 = packCarp, .validate = validateCarp},
    {.Name = "tga", .validate = validateTGA, .images = &kTGAImages},
}};

}  // namespace

std::span<const Format> Formats() {
  return std::span(kFormats).first(kResourceFormats);
}

namespace {

// Both comparisons are exact, so callers bring lower case without a dot; "qfs" leads to the "fsh"
// row.
bool namedSo(const Format& format, std::string_view name) {
  return format.Name == name ||
         std::ranges::find(format.Extensions, name) != format.Extensions.end();
}

const Format* findIn(std::span<const Format> formats, std::string_view name) {
  const auto found =
      std::ranges::find_if(formats, [name](const Format& format) { return namedSo(format, name); });
  return found == formats.end() ? nullptr : &*found;
}

}  // namespace

// Searches the whole table and so finds "tga" too, which resourceFormatNamed does not.
const Format* findFormat(std::string_view name) {
  return findIn(kFormats, name);
}

const Format* resourceFormatNamed(std::string_view name) {
  // Just one dot is dropped: ".QFS" finds the "fsh" row, "..qfs" finds nothing.
  if (name.starts_with('.')) name.remove_prefix(1);
  return findIn(Formats(), common::toLower(name));
}

std::string formatOfFile(std::string_view fileName) {
  const std::size_t folder = fileName.find_last_of("/\\");
  const std::string_view name = folder == fileName.npos ? fileName : fileName.substr(folder + 1);
  // Has to come before the extension lookup, which would answer "txt" for this file. Both slash
  // kinds end a folder, so "cars\Carp.TXT" is recognised as well.
  if (common::toLower(name) == "carp.txt") return "carp";
  std::string extension = common::fileExtension(fileName);
  const Format* format = findFormat(extension);
  return format == nullptr ? extension : std::string(format->Name);
}

common::Result<extractedProject> extractProject(std::string_view format, common::ByteSpan data) {
  auto projectFiles = Extract(format, data);
  if (!projectFiles) return std::unexpected(projectFiles.error());
  // The files have to hold a manifest, or there is no project to return and the call fails.
  const auto manifestFile = projectFiles->find(std::string(kManifestName));
  if (manifestFile == projectFiles->end()) return common::failf("{}: no sections", format);
  auto manifest = readManifest(manifestFile->second);
  if (!manifest) return std::unexpected(manifest.error());
  // The files are moved out last, since manifestFile points into them while the manifest is read.
  return extractedProject{.projectFiles = std::move(*projectFiles),
                          .manifest = std::move(*manifest)};
}

common::Result<packedResource> packWithFile(std::string_view format, extractedProject extracted,
                                            const std::string& file, common::ByteVector content) {
  // extracted is this function's own copy, so the caller's project changes only if it was moved
  // in. A name the project does not have yet is added. Packing sees the files alone, so a change
  // made to extracted.manifest has no effect here.
  extracted.projectFiles[file] = std::move(content);
  return PackFiles(format, fileViews(extracted.projectFiles.begin(), extracted.projectFiles.end()));
}

}  // namespace resources
