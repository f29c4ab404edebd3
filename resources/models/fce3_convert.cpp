// The conversion of a model of the previous game into a ZELK model: the FCE4
// view of the model gives its parts, dummies and tables; the parts become new
// parts of a model rebuilt over the bare header, as fce create builds one, so
// that the result is laid out as the game's own models are.
#include "resources/models/fce3_convert.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "common/quote.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/project/project.hpp"

namespace resources {

namespace {

// The colour that fce create gives every colour set, used where the previous
// game's model has no colour of a kind.
constexpr fceColor kDefaultColor = {0, 0, 255, 255};
constexpr std::size_t kFCE3UnknownBytes = 0x1E04;
constexpr std::size_t kFCE3UnknownSize = 256;
// Parts may share vertices and triangles, which the converted model gives
// each part of its own; so it can outgrow its input. Held to the bounds of
// fce create, which keep it far below the 4 GiB that 32-bit offsets reach.
constexpr std::uint64_t kMaxVertices = std::uint64_t{1} << 20;
constexpr std::uint64_t kMaxTriangles = std::uint64_t{1} << 21;

std::string vectorText(fceVec v) {
  return fmt::format("({}, {}, {})", v.x, v.y, v.z);
}

std::string colorText(const fceColor& color) {
  return fmt::format("{}, {}, {}, {}", color[0], color[1], color[2], color[3]);
}

// One part's mesh from the view's tables: the positions and normals relative
// to the part's origin and the triangles with corners local to the part, as
// both games store them.
fceMesh partMesh(common::ByteSpan view, const fcePart& part) {
  fceMesh mesh;
  const auto vertices = static_cast<std::size_t>(fceTable(view, kFCEVertexTable));
  const auto normals = static_cast<std::size_t>(fceTable(view, kFCENormalTable));
  for (std::size_t j = 0; j < part.numV; ++j) {
    mesh.vertices.push_back(fceVector(view, vertices + kFCEVectorSize * (part.firstV + j)));
    mesh.normals.push_back(fceVector(view, normals + kFCEVectorSize * (part.firstV + j)));
  }
  mesh.normalKnown.assign(part.numV, true);
  const auto triangles = static_cast<std::size_t>(fceTable(view, kFCETriangleTable));
  // The texture coordinates are kept as they are: so the studio draws the
  // converted car with its skin where it drew the FCE3 car's, pixel for
  // pixel from one camera, while V counted from the other end moves every
  // face onto the skin's other half (tests/studio_convert_browser_test.py).
  mesh.triangles = decodeFCETriangles(
      view.subspan(triangles + kTriangleSize * part.firstT, kTriangleSize * part.numT));
  return mesh;
}

// The object name of a role: the role without its ":", as fce create reads
// object names.
std::string objectOf(const std::string& role) {
  return role.starts_with(':') ? role.substr(1) : role;
}

struct Unheld {
  std::size_t vertices = 0;
  std::size_t triangles = 0;
};

// The vertices and triangles of the tables that lie in no part's range.
Unheld unheldGeometry(common::ByteSpan view, const std::vector<fcePart>& parts) {
  std::vector<bool> vertices(fceU32(view, kFCEVertexCount));
  std::vector<bool> triangles(fceU32(view, kFCETriangleCount));
  for (const fcePart& part : parts) {
    std::fill_n(vertices.begin() + part.firstV, part.numV, true);
    std::fill_n(triangles.begin() + part.firstT, part.numT, true);
  }
  return {static_cast<std::size_t>(std::ranges::count(vertices, false)),
          static_cast<std::size_t>(std::ranges::count(triangles, false))};
}

struct Converted {
  fceMetadata metadata;
  std::vector<fceMesh> meshes;
};

common::Status convertParts(common::ByteSpan fce3, common::ByteSpan view, Converted& out,
                            common::ConversionReport& report) {
  const std::vector<std::string> originals = fce3PartNames(fce3);
  const std::vector<std::string> roles = fce3RoleNames(fce3);
  const std::vector<fcePart> parts = fceParts(view);
  std::uint64_t vertices = 0;
  std::uint64_t triangles = 0;
  for (const fcePart& part : parts) {
    vertices += part.numV;
    triangles += part.numT;
  }
  if (vertices > kMaxVertices || triangles > kMaxTriangles) {
    return common::failf(
        "its parts hold {} vertices and {} triangles; a converted model holds at most {} and {}",
        vertices, triangles, kMaxVertices, kMaxTriangles);
  }
  out.metadata.Parts = std::vector<fcePartMetadata>{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out.metadata.Parts->push_back({.Object = objectOf(roles[i]),
                                   .Name = roles[i],
                                   .Origin = parts[i].origin,
                                   .OriginalName = originals[i]});
    out.meshes.push_back(partMesh(view, parts[i]));
    report.converted.push_back(fmt::format("part {} {} at {} as {}", i, common::quote(originals[i]),
                                           vectorText(parts[i].origin), roles[i]));
    for (const triangle& t : out.meshes.back().triangles) {
      out.metadata.TexturePages = std::max(out.metadata.TexturePages, std::int64_t{t.Texture} + 1);
    }
  }
  report.converted.push_back(fmt::format(
      "{} vertices and {} triangles as the undamaged and the damaged shape", vertices, triangles));
  const Unheld unheld = unheldGeometry(view, parts);
  if (unheld.vertices > 0 || unheld.triangles > 0) {
    report.dropped.push_back(fmt::format("{} vertices and {} triangles that no part holds",
                                         unheld.vertices, unheld.triangles));
  }
  out.metadata.TexturePages = std::max<std::int64_t>(out.metadata.TexturePages, 1);
  report.defaults.push_back(fmt::format(
      "texture page count {} (from the triangles' pages; the previous game's model has none)",
      out.metadata.TexturePages));
  return {};
}

void convertDummies(common::ByteSpan view, Converted& out, common::ConversionReport& report) {
  out.metadata.Dummies = metadataFromFCE(view).Dummies;
  for (const fceDummyMetadata& dummy : *out.metadata.Dummies) {
    report.converted.push_back(
        fmt::format("dummy {} at {}", common::quote(dummy.Name), vectorText(dummy.Position)));
  }
}

// A colour of four i32 components as four bytes; a component outside 0 to
// 255 is clamped and reported.
fceColor colorOf(common::ByteSpan fce3, std::size_t offset, std::string_view what,
                 common::ConversionReport& report) {
  fceColor color{};
  for (std::size_t c = 0; c < color.size(); ++c) {
    const auto value = static_cast<std::int32_t>(fceU32(fce3, offset + 4 * c));
    color[c] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    if (value != color[c]) {
      report.dropped.push_back(
          fmt::format("{} component {} value {} (kept as {})", what, c, value, color[c]));
    }
  }
  return color;
}

// The previous game's primary and secondary colours become the primary and
// secondary colours of the ZELK colour sets; the interior and driver colours
// it lacks take the colour fce create gives them.
void convertColors(common::ByteSpan fce3, Converted& out, common::ConversionReport& report) {
  const std::uint32_t primary = fceU32(fce3, kFCE3PrimaryColorCount);
  const std::uint32_t secondary = fceU32(fce3, kFCE3SecondaryColorCount);
  if (primary == 0) {
    report.defaults.push_back(
        fmt::format("one colour set of {} (the model has no colours)", colorText(kDefaultColor)));
    if (secondary > 0) {
      report.dropped.push_back(
          fmt::format("{} secondary colours without primary colours", secondary));
    }
    return;
  }
  out.metadata.Colors = std::vector<fceColorMetadata>{};
  for (std::size_t i = 0; i < primary; ++i) {
    fceColorMetadata set{.Interior = kDefaultColor, .Driver = kDefaultColor};
    set.Primary = colorOf(fce3, kFCE3PrimaryColors + kFCE3ColorSize * i,
                          fmt::format("primary colour {}", i), report);
    if (i < secondary) {
      set.Secondary = colorOf(fce3, kFCE3SecondaryColors + kFCE3ColorSize * i,
                              fmt::format("secondary colour {}", i), report);
    } else {
      set.Secondary = set.Primary;
      report.defaults.push_back(fmt::format(
          "colour set {} secondary colour {} (its primary colour)", i, colorText(set.Secondary)));
    }
    out.metadata.Colors->push_back(set);
    report.converted.push_back(fmt::format("colour set {}: primary {}, secondary {}", i,
                                           colorText(set.Primary), colorText(set.Secondary)));
  }
  report.defaults.push_back(
      fmt::format("interior and driver colour {} in every colour set", colorText(kDefaultColor)));
  if (secondary > primary) {
    report.dropped.push_back(
        fmt::format("{} secondary colours beyond the primary ones", secondary - primary));
  }
}

void reportUnknown(common::ByteSpan fce3, common::ConversionReport& report) {
  report.dropped.push_back(
      fmt::format("the first word 0x{:08x} (its meaning is not known)", fceU32(fce3, 0)));
  const common::ByteSpan unknown = fce3.subspan(kFCE3UnknownBytes, kFCE3UnknownSize);
  if (std::ranges::any_of(unknown, [](std::uint8_t b) { return b != 0; })) {
    report.dropped.push_back("the 256 header bytes from 0x1E04 (their meaning is not known)");
  }
  report.dropped.push_back(
      "the three reserved per-vertex tables (not understood); ZELK's are written as zero bytes");
}

}  // namespace

common::Result<common::ConvertedFile> convertPreviousModel(common::ByteSpan fce3) {
  if (!isFCE3(fce3)) {
    if (fce3.size() >= 4 && fceU32(fce3, kFCEVersionWord) == kFCEVersion) {
      return common::fail("already a ZELK FCE4 model");
    }
    return common::fail("not an FCE3 model of the previous game");
  }
  if (auto valid = Validate("fce", fce3, 0); !valid) return std::unexpected(valid.error());
  auto view = fce3AsFCE4(fce3);
  if (!view) return std::unexpected(common::wrap("FCE3 model", view.error()));

  common::ConvertedFile conversion;
  Converted converted;
  converted.metadata.HalfSize = fceVector(*view, kFCEHalfSize);
  if (auto parts = convertParts(fce3, *view, converted, conversion.report); !parts) {
    return std::unexpected(parts.error());
  }
  convertDummies(*view, converted, conversion.report);
  convertColors(fce3, converted, conversion.report);
  conversion.report.converted.push_back(
      fmt::format("half size {}", vectorText(*converted.metadata.HalfSize)));
  reportUnknown(fce3, conversion.report);

  const common::ByteVector header = bareFCEHeader();
  auto parts = converted.metadata.parts(header);
  if (!parts) return std::unexpected(common::wrap("converted fce", parts.error()));
  conversion.bytes = rebuildFCE(header, converted.metadata, *parts, converted.meshes, nullptr);
  if (auto valid = Validate("fce", conversion.bytes, 0); !valid) {
    return std::unexpected(common::wrap("converted fce", valid.error()));
  }
  return conversion;
}

}  // namespace resources
