#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/models/triangles.hpp"

// Reading the OBJ files of a model project back: the statements the tool
// writes (and that 3D editors write again), every other statement refused
// with a message that names its line. Each object becomes the mesh of one
// part.
namespace resources {

// One face corner, as 0-based indices; vn is -1 when the corner names no normal.
// 32-bit indices keep a face at 44 bytes: a table of 2^31 entries would take
// a text of more than 12 GiB.
struct objCorner {
  std::uint32_t v = 0;
  std::uint32_t vt = 0;
  std::int32_t vn = -1;
};

struct objFace {
  std::array<objCorner, 3> corners{};
  std::uint32_t texture = 0;
  std::uint32_t flags = 1;
};

// One object as the document holds it: its name, the vertices defined while
// it was the current one and its faces, all views into the document.
struct objObject {
  std::string_view name{};
  std::ranges::iota_view<std::size_t, std::size_t> declared{};
  std::span<const objFace> faces{};
};

// The objects of a document, kept compact: the names end to end in one text,
// the faces of all objects in one list in file order, and of each object only
// where its name, faces and vertices begin; each ends where the next begins.
// So an object costs a few words however short its line.
class objObjects {
 public:
  class iterator {
   public:
    using value_type = objObject;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const objObjects* objects, std::size_t index) : objects_(objects), index_(index) {}
    objObject operator*() const { return (*objects_)[index_]; }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    const objObjects* objects_ = nullptr;
    std::size_t index_ = 0;
  };

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  objObject operator[](std::size_t index) const;
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  // Building, in file order: room for the given numbers of objects and faces;
  // a new current object whose vertices begin at firstVertex; a vertex
  // defined while the last object is current; a face of the last object.
  void reserve(std::size_t objects, std::size_t faces);
  void add(std::string_view name, std::size_t firstVertex);
  void declare(std::size_t vertex) { declaredEnd_ = vertex + 1; }
  void addFace(const objFace& face) { faces_.push_back(face); }

 private:
  struct start {
    std::size_t name = 0;
    std::size_t face = 0;
    std::size_t vertex = 0;
  };
  std::vector<start> starts_{};
  std::string names_{};
  std::vector<objFace> faces_{};
  std::size_t declaredEnd_ = 0;
};

// The geometry of one part, relative to the part's origin. normalKnown tells
// the normals set from a face from those of vertices that no face uses.
struct fceMesh {
  std::vector<fceVec> vertices{};
  std::vector<fceVec> normals{};
  std::vector<bool> normalKnown{};
  std::vector<triangle> triangles{};
};

struct objDocument {
  std::vector<std::array<double, 3>> vertices{};
  // The texture coordinates as a face takes them: u, and v counted from the
  // top (1 - v).
  std::vector<std::array<float, 2>> uvs{};
  std::vector<fceVec> normals{};
  objObjects objects{};
  // Per vertex: whether a face corner anywhere in the file uses it.
  std::vector<bool> referenced{};

  // The object's faces as a mesh with positions relative to origin.
  fceMesh mesh(const objObject& object, fceVec origin) const;
  // The centre of the bounding box of the object's mesh positions, without
  // making the mesh.
  fceVec boxCentre(const objObject& object) const;
  // One mesh per part, in the order of parts; every object must be one part's.
  common::Result<std::vector<fceMesh>> meshes(const std::vector<fcePart>& parts) const;
};

// Lines longer than this (with their line feed) end the read.
inline constexpr std::size_t kOBJMaxLine = 4194304;

// With genericMaterials, material names that are not FCE material names (and
// do not begin with "fce_") and faces before any material mean texture page 0
// and flags 1; without, both are refused.
common::Result<objDocument> parseOBJMaterials(common::ByteSpan data, bool genericMaterials);
common::Result<objDocument> parseOBJ(common::ByteSpan data);
// An OBJ index (1-based, or negative from the end) into a table of count
// entries read so far, as a 0-based index.
common::Result<std::size_t> objIndex(std::string_view text, std::size_t count);
common::Result<std::vector<fceMesh>> importFCEOBJ(common::ByteSpan data,
                                                  const std::vector<fcePart>& parts);
// The vector divided by its length, unchanged when the length is 0.
fceVec normalized(fceVec v);

}  // namespace resources
