#include "resources/project/formats.hpp"

#include <algorithm>
#include <array>

#include "common/byte_reader.hpp"
#include "common/utf8.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/textures/tga.hpp"

namespace resources {

namespace {

common::Status rewriteSHPISize(common::ByteVector& out) {
  if (out.size() < 16) return common::fail("rebuilt SHPI header is truncated");
  common::writeLittleEndian32(&out[4], static_cast<std::uint32_t>(out.size()));
  return {};
}

common::Status rewriteBankPoolSize(common::ByteVector& out) {
  if (out.size() < 20) return common::fail("rebuilt BNK header is truncated");
  const auto length = static_cast<std::uint32_t>(out.size());
  const std::uint32_t pool = common::ByteReader(out).from(8).u32le().value_or(0);
  if (pool < 20 || pool > length) return common::fail("rebuilt BNK pool lies outside file");
  common::writeLittleEndian32(&out[12], length - pool);
  return {};
}

common::Status validateTGA(common::ByteSpan data, std::int64_t maxTextureSize) {
  return validateCarTGA(data,
                        static_cast<int>(std::clamp<std::int64_t>(maxTextureSize, -1, INT32_MAX)));
}

// The resource formats in the order the help lists them, then the car images
// that Validate checks and that have no project.
constexpr std::size_t kResourceFormats = 6;
constexpr std::array<Format, kResourceFormats + 1> kFormats = {{
    {.Name = "fce",
     .parse = &project::parseFCE,
     .extract = extractFCEOBJ,
     .packVersion2 = packFCEOBJ},
    {.Name = "fsh",
     .parse = &project::parseFSH,
     .plainMagic = "SHPI",
     .limitsTextureSize = true,
     .rewriteSizes = rewriteSHPISize},
    {.Name = "art", .parse = &project::parseART, .limitsTextureSize = true},
    {.Name = "bnk",
     .parse = &project::parseBNK,
     .alignedFiles = "sample_",
     .rewriteSizes = rewriteBankPoolSize,
     .settleSections = clearBankPool,
     .finishPack = writeBankLoops},
    {.Name = "ctb", .parse = &project::parseCRD},
    {.Name = "ltb", .parse = &project::parseCRD},
    {.Name = "tga", .validate = validateTGA},
}};

}  // namespace

std::span<const Format> Formats() {
  return std::span(kFormats).first(kResourceFormats);
}

const Format* findFormat(std::string_view name) {
  const auto found = std::ranges::find(kFormats, name, &Format::Name);
  return found == kFormats.end() ? nullptr : &*found;
}

const Format* resourceFormatNamed(std::string_view name) {
  if (name.starts_with('.')) name.remove_prefix(1);
  const std::string lower = common::toLower(name);
  const auto formats = Formats();
  const auto found = std::ranges::find(formats, std::string_view(lower), &Format::Name);
  return found == formats.end() ? nullptr : &*found;
}

}  // namespace resources
