// The FCE models of a car archive for the studio: listed with their parts and
// counts, and each given as a mesh for the page's 3D view: per part the
// corners of its triangles in model space (part origin added), undamaged and
// damaged, with their texture coordinates, pages and flags; the dummies; and
// the textures the game shows on the pages.
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "common/json_writer.hpp"
#include "common/path_text.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/triangles.hpp"
#include "resources/project/project.hpp"
#include "studio/media/car_media.hpp"
#include "studio/media/media_ids.hpp"
#include "studio/media/texture_pages.hpp"

namespace studio {

namespace {

constexpr std::string_view kKind = "model";
// The most triangles a mesh gives: parts may claim the same triangles over
// and over, and a car's models hold a few thousand.
constexpr std::uint64_t kMaxMeshTriangles = 1 << 17;

// One part as the model's header gives it. Its triangles are a run in the triangle table that all
// parts share, and their corners are numbered from firstVertex, not from the start of the vertex
// table.
struct partRange {
  std::string name;
  resources::fceVec origin;
  std::uint32_t firstVertex = 0;
  std::uint32_t firstTriangle = 0;
  std::uint32_t triangles = 0;
};

// The model checked as the extract command checks it.
common::Status checkModel(common::ByteSpan data) {
  // Parsed for the error alone: the project is dropped, and the functions below read the raw bytes
  // again, relying on the counts and offsets accepted here.
  resources::project parsed;
  parsed.Format = "fce";
  return parsed.parse(data);
}

// Gathers each part from the header's parallel tables, one slot per part: the first triangle of
// part 2 is the number 8 bytes into its table. The part count is used as it stands, so checkModel
// must have accepted the data before.
std::vector<partRange> partsOf(common::ByteSpan data) {
  std::vector<partRange> parts(resources::fceU32(data, resources::kFCEPartCount));
  for (std::size_t p = 0; p < parts.size(); ++p) {
    parts[p] = {
        .name = resources::fceName(data, resources::kFCEPartNames + p * resources::kFCENameSize),
        .origin =
            resources::fceVector(data, resources::kFCEPartOrigins + p * resources::kFCEVectorSize),
        .firstVertex = resources::fceU32(data, resources::kFCEPartFirstVertex + 4 * p),
        .firstTriangle = resources::fceU32(data, resources::kFCEPartFirstTriangle + 4 * p),
        .triangles = resources::fceU32(data, resources::kFCEPartTriangleCount + 4 * p)};
  }
  return parts;
}

bool isModel(std::string_view name) {
  return common::fileExtension(name) == "fce";
}

// The three coordinates of a model-space position.
void writePosition(common::JsonWriter& json, const resources::fceVec& origin,
                   const resources::fceVec& vertex) {
  json.float32(origin.x + vertex.x);
  json.float32(origin.y + vertex.y);
  json.float32(origin.z + vertex.z);
}

// The triangle records of a part, which the model's check found inside the
// triangle table.
std::vector<resources::triangle> partTriangles(common::ByteSpan data, const partRange& part) {
  // Worked out in 64 bits, so that a large firstTriangle times the record size does not wrap at 32
  // bits. A part with firstTriangle 10 starts ten records into the table.
  const std::uint64_t start = resources::fceTable(data, resources::kFCETriangleTable) +
                              std::uint64_t{part.firstTriangle} * resources::kTriangleSize;
  return resources::decodeFCETriangles(data.subspan(
      static_cast<std::size_t>(start), std::size_t{part.triangles} * resources::kTriangleSize));
}

// The corners of the triangles from one vertex table.
void writeCorners(common::JsonWriter& json, common::ByteSpan data, const partRange& part,
                  const std::vector<resources::triangle>& triangles, std::size_t table) {
  // Corners are written out for each triangle, not shared: two triangles with a common edge give 6
  // positions, which are 18 numbers. Both vertex tables are walked with the same triangles, so a
  // corner has the same place in "positions" and "damaged".
  const std::uint64_t vertices = resources::fceTable(data, table);
  json.beginArray();
  for (const resources::triangle& t : triangles) {
    for (const std::uint32_t corner : t.Vertices) {
      // With firstVertex 100, corner 2 is vertex 102 of the table. The sum is made in 64 bits so
      // that it cannot wrap.
      const std::uint64_t index = std::uint64_t{part.firstVertex} + corner;
      writePosition(json, part.origin,
                    resources::fceVector(data, static_cast<std::size_t>(
                                                   vertices + index * resources::kFCEVectorSize)));
    }
  }
  json.endArray();
}

void writePart(common::JsonWriter& json, common::ByteSpan data, const partRange& part) {
  // Decoded once and walked in the same order for every array, which is what lines them up:
  // triangle t has numbers 9t to 9t+8 in "positions" and "damaged", 6t to 6t+5 in "uvs", and item
  // t in "pages" and "flags".
  const std::vector<resources::triangle> triangles = partTriangles(data, part);
  json.beginObject();
  json.key("name");
  json.string(part.name);
  json.key("positions");
  writeCorners(json, data, part, triangles, resources::kFCEVertexTable);
  json.key("damaged");
  writeCorners(json, data, part, triangles, resources::kFCEDamagedVertexTable);
  json.key("uvs");
  json.beginArray();
  for (const resources::triangle& t : triangles) {
    for (std::size_t corner = 0; corner < 3; ++corner) {
      json.float32(t.U[corner]);
      json.float32(t.V[corner]);
    }
  }
  json.endArray();
  json.key("pages");
  json.beginArray();
  for (const resources::triangle& t : triangles) json.unsignedNumber(t.Texture);
  json.endArray();
  json.key("flags");
  json.beginArray();
  for (const resources::triangle& t : triangles) json.unsignedNumber(t.Flags);
  json.endArray();
  json.endObject();
}

void writeDummies(common::JsonWriter& json, common::ByteSpan data) {
  json.beginArray();
  const std::uint32_t count = resources::fceU32(data, resources::kFCEDummyCount);
  for (std::size_t d = 0; d < count; ++d) {
    json.beginObject();
    json.key("name");
    json.string(resources::fceName(data, resources::kFCEDummyNames + d * resources::kFCENameSize));
    json.key("position");
    json.beginArray();
    // A dummy belongs to no part, so its position is written with an empty origin, as it is
    // stored.
    writePosition(
        json, {},
        resources::fceVector(data, resources::kFCEDummyPositions + d * resources::kFCEVectorSize));
    json.endArray();
    json.endObject();
  }
  json.endArray();
}

// The pages that the parts' triangles use.
std::set<std::uint32_t> usedPages(common::ByteSpan data, const std::vector<partRange>& parts) {
  // A set, as many triangles share a page and each page needs its texture looked up just once.
  std::set<std::uint32_t> pages;
  for (const partRange& part : parts) {
    for (const resources::triangle& t : partTriangles(data, part)) pages.insert(t.Texture);
  }
  return pages;
}

}  // namespace

common::Result<std::string> modelListJSON(const viv::File& archive) {
  common::JsonWriter json;
  json.beginObject();
  json.key("models");
  json.beginArray();
  for (std::size_t index = 0; index < archive.Entries.size(); ++index) {
    const viv::Entry& entry = archive.Entries[index];
    if (!isModel(entry.Name)) continue;
    if (auto checked = checkModel(entry.Data.span()); !checked) {
      json.beginObject();
      json.key("entry");
      json.string(entry.Name);
      json.key("error");
      json.string(checked.error().message);
      json.endObject();
      continue;
    }
    const std::optional<common::ByteVector> view = resources::fce4ViewOf(entry.Data.span());
    const common::ByteSpan data = view ? common::ByteSpan(*view) : entry.Data.span();
    json.beginObject();
    json.key("id");
    json.string(formatMediaId(index, 0));
    json.key("entry");
    json.string(entry.Name);
    json.key("parts");
    json.beginArray();
    for (const partRange& part : partsOf(data)) json.string(part.name);
    json.endArray();
    json.key("vertices");
    json.unsignedNumber(resources::fceU32(data, resources::kFCEVertexCount));
    json.key("triangles");
    json.unsignedNumber(resources::fceU32(data, resources::kFCETriangleCount));
    json.endObject();
  }
  json.endArray();
  json.endObject();
  return json.finish();
}

common::Result<MediaFile> modelMeshJSON(const viv::File& archive, std::string_view id) {
  const auto found = findMediaEntry(
      archive, id, kKind, [](const resources::Format& format) { return format.Name == "fce"; });
  if (!found || found->item != 0) return std::unexpected(notFound(kKind, id));
  const viv::Entry& entry = *found->entry;
  if (auto checked = checkModel(entry.Data.span()); !checked) {
    return std::unexpected(common::wrap(entry.Name, checked.error()));
  }
  // A model of the previous game is shown through its FCE4 view.
  const std::optional<common::ByteVector> view = resources::fce4ViewOf(entry.Data.span());
  const common::ByteSpan data = view ? common::ByteSpan(*view) : entry.Data.span();
  const std::vector<partRange> parts = partsOf(data);
  std::uint64_t triangles = 0;
  for (const partRange& part : parts) triangles += part.triangles;
  if (triangles > kMaxMeshTriangles) {
    return common::failf("{}: {} triangles are too many to show", entry.Name, triangles);
  }

  common::JsonWriter json;
  json.beginObject();
  json.key("entry");
  json.string(entry.Name);
  json.key("parts");
  json.beginArray();
  for (const partRange& part : parts) writePart(json, data, part);
  json.endArray();
  json.key("dummies");
  writeDummies(json, data);
  json.key("textures");
  json.beginObject();
  // Members in byte order of their keys, as every map this program writes.
  std::map<std::string, std::string> textures;
  for (const auto& [page, texture] : pageTextures(archive, entry.Name, usedPages(data, parts))) {
    textures.emplace(std::to_string(page), texture);
  }
  for (const auto& [page, texture] : textures) {
    json.key(page);
    json.string(texture);
  }
  json.endObject();
  json.endObject();
  return MediaFile{.contentType = "application/json", .bytes = json.finish()};
}

}  // namespace studio
