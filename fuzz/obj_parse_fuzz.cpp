// OBJ import: any text either fails with a message naming its line, or reads
// into a document whose every face corner lies inside its tables; meshing an
// object then keeps every triangle's vertices inside the mesh, and the centre
// of its bounding box is the centre of the mesh's positions.
#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce_obj_import.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  // The low bit of the first byte picks the import mode, and that byte stays part of the text: '#'
  // (0x23) gives true, 'v' (0x76) false. The size test comes first because an empty input has no
  // data[0].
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
        // vn is compared as a signed number, so a negative one would pass here; against the
        // unsigned sizes, a negative v or vt would not.
        fuzz::require(corner.v < document->vertices.size() && corner.vt < document->uvs.size() &&
                          corner.vn < static_cast<std::int64_t>(document->normals.size()),
                      "face corners lie inside their tables");
      }
    }
    // Only counts and indices of this mesh are checked, so the second argument can be arbitrary;
    // the position check below builds its own mesh with zeros.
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
    // An object without faces may have no mesh vertices, and vertices[0] is read below. With a
    // face, the checks above have shown that its triangle's indices need at least one vertex.
    if (object.faces.empty()) continue;
    const resources::fceMesh atZero = document->mesh(object, {});
    // Starting from a real vertex rather than from zero keeps the origin out of a box that does
    // not contain it.
    std::array<float, 3> low = {atZero.vertices[0].x, atZero.vertices[0].y, atZero.vertices[0].z};
    std::array<float, 3> high = low;
    for (const resources::fceVec& v : atZero.vertices) {
      const std::array<float, 3> p = {v.x, v.y, v.z};
      for (std::size_t a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], p[a]);
        high[a] = std::max(high[a], p[a]);
      }
    }
    const resources::fceVec centre = document->boxCentre(object);
    const std::array<float, 3> got = {centre.x, centre.y, centre.z};
    for (std::size_t a = 0; a < 3; ++a) {
      // Adding as doubles keeps two large floats, such as 3e38 and 3e38, from overflowing to
      // infinity, and the result is rounded to float just once.
      const auto expected =
          static_cast<float>((static_cast<double>(low[a]) + static_cast<double>(high[a])) * 0.5);
      // Comparing bits demands the identical float: 0.0 and -0.0 differ here, though == would call
      // them equal.
      fuzz::require(std::bit_cast<std::uint32_t>(got[a]) == std::bit_cast<std::uint32_t>(expected),
                    "the box centre is the centre of the mesh positions");
    }
  }
}
