// OBJ import: any text either fails with a message naming its line, or reads
// into a document whose every face corner lies inside its tables; meshing an
// object then keeps every triangle's vertices inside the mesh.
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "resources/fce_obj_import.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const bool generic = size > 0 && (data[0] & 1) != 0;
  const auto document = resources::parseOBJMaterials(input, generic);
  if (!document) {
    const std::string_view message = document.error().message;
    fuzz::require(message.starts_with("line "), "every error names its line");
    return;
  }
  for (const resources::objObject& object : document->objects) {
    for (const resources::objFace& face : object.faces) {
      for (const resources::objCorner& corner : face.corners) {
        fuzz::require(corner.v < document->vertices.size() && corner.vt < document->uvs.size() &&
                          corner.vn < static_cast<std::int64_t>(document->normals.size()),
                      "face corners lie inside their tables");
      }
    }
    const resources::fceMesh mesh = document->mesh(object, {1, -2, 0.5f});
    fuzz::require(mesh.normals.size() == mesh.vertices.size() &&
                      mesh.normalKnown.size() == mesh.vertices.size() &&
                      mesh.triangles.size() == object.faces.size(),
                  "one normal per mesh vertex, one triangle per face");
    for (const resources::triangle& t : mesh.triangles) {
      for (const std::uint32_t v : t.Vertices) {
        fuzz::require(v < mesh.vertices.size(), "triangles use mesh vertices");
      }
    }
  }
}
