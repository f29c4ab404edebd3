// OBJ objects to part meshes: the vertices an object uses, relative to the
// part's origin, with one normal per mesh vertex. A vertex met with two
// different normals becomes two mesh vertices.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "common/quote.hpp"
#include "resources/models/fce_obj_import.hpp"

namespace resources {

namespace {

// A document vertex with the normal one of its corners gives it.
struct Key {
  std::size_t vertex = 0;
  fceVec normal{};
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& key) const {
    std::size_t hash = std::hash<std::size_t>{}(key.vertex);
    for (const float c : {key.normal.x, key.normal.y, key.normal.z}) {
      // -0 and 0 compare equal, so they must hash alike.
      hash = hash * 1000003u ^ std::hash<float>{}(c == 0 ? 0.0f : c);
    }
    return hash;
  }
};

fceVec minus(fceVec a, fceVec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

fceVec cross(fceVec a, fceVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float local(double position, float origin) {
  return static_cast<float>(position - origin);
}

// The document vertices of an object's mesh: those its faces use, and those
// it defined that no face of the document uses, numbered in ascending order.
// Each document vertex between the lowest and the highest one has a slot
// holding its mesh vertex, so that a corner finds its own in one step.
class UsedVertices {
 public:
  UsedVertices(const objDocument& document, const objObject& object) {
    const auto used = [&](const auto& visit) {
      for (const objFace& face : object.faces) {
        for (const objCorner& corner : face.corners) visit(corner.v);
      }
      for (const std::size_t v : object.declared) {
        if (!document.referenced[v]) visit(v);
      }
    };
    std::size_t low = std::numeric_limits<std::size_t>::max();
    std::size_t high = 0;
    used([&](std::size_t v) {
      low = std::min(low, v);
      high = std::max(high, v);
    });
    if (low > high) return;
    first_ = low;
    slots_.assign(high - low + 1, kUnused);
    used([&](std::size_t v) { slots_[v - first_] = 0; });
    for (std::uint32_t& slot : slots_) {
      if (slot != kUnused) slot = static_cast<std::uint32_t>(count_++);
    }
  }

  std::size_t size() const { return count_; }
  // The mesh vertex of a document vertex that the object uses.
  std::uint32_t operator[](std::size_t v) const { return slots_[v - first_]; }
  // Calls visit with each used document vertex, in ascending order.
  template <typename Visit>
  void forEach(const Visit& visit) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i] != kUnused) visit(first_ + i);
    }
  }

 private:
  static constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> slots_{};
};

}  // namespace

fceVec normalized(fceVec v) {
  const double x = v.x;
  const double y = v.y;
  const double z = v.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) return v;
  return {static_cast<float>(x / length), static_cast<float>(y / length),
          static_cast<float>(z / length)};
}

fceMesh objDocument::mesh(const objObject& object, fceVec origin) const {
  const UsedVertices used(*this, object);
  fceMesh mesh;
  mesh.vertices.reserve(used.size());
  used.forEach([&](std::size_t v) {
    const auto& p = vertices[v];
    mesh.vertices.push_back({local(p[0], origin.x), local(p[1], origin.y), local(p[2], origin.z)});
  });
  mesh.normals.assign(used.size(), fceVec{});
  mesh.normalKnown.assign(used.size(), false);

  // Face normals summed per vertex, weighted by area.
  std::vector<fceVec> sums(used.size());
  for (const objFace& face : object.faces) {
    const std::array<std::uint32_t, 3> corner = {used[face.corners[0].v], used[face.corners[1].v],
                                                 used[face.corners[2].v]};
    const fceVec a = mesh.vertices[corner[0]];
    const fceVec n = cross(minus(mesh.vertices[corner[1]], a), minus(mesh.vertices[corner[2]], a));
    for (const std::uint32_t c : corner) {
      sums[c] = {sums[c].x + n.x, sums[c].y + n.y, sums[c].z + n.z};
    }
  }

  // A vertex keeps the first normal it is met with; the copies made for the
  // other normals are found by vertex and normal.
  std::unordered_map<Key, std::uint32_t, KeyHash> copies;
  mesh.triangles.reserve(object.faces.size());
  for (const objFace& face : object.faces) {
    triangle t{.Texture = face.texture, .Flags = face.flags};
    for (std::size_t i = 0; i < 3; ++i) {
      const objCorner& corner = face.corners[i];
      const std::uint32_t own = used[corner.v];
      const fceVec normal =
          corner.vn >= 0 ? normals[static_cast<std::size_t>(corner.vn)] : normalized(sums[own]);
      std::uint32_t chosen = own;
      if (!mesh.normalKnown[own]) {
        mesh.normals[own] = normal;
        mesh.normalKnown[own] = true;
      } else if (!(mesh.normals[own] == normal)) {
        const auto [it, added] = copies.try_emplace(
            Key{corner.v, normal}, static_cast<std::uint32_t>(mesh.vertices.size()));
        if (added) {
          mesh.vertices.push_back(mesh.vertices[own]);
          mesh.normals.push_back(normal);
          mesh.normalKnown.push_back(true);
        }
        chosen = it->second;
      }
      t.Vertices[i] = chosen;
      const auto& uv = uvs[corner.vt];
      t.U[i] = uv[0];
      t.V[i] = uv[1];
    }
    mesh.triangles.push_back(t);
  }
  return mesh;
}

fceVec objDocument::boxCentre(const objObject& object) const {
  const UsedVertices used(*this, object);
  std::array<float, 3> low{};
  std::array<float, 3> high{};
  bool first = true;
  used.forEach([&](std::size_t v) {
    const std::array<float, 3> p = {static_cast<float>(vertices[v][0]),
                                    static_cast<float>(vertices[v][1]),
                                    static_cast<float>(vertices[v][2])};
    if (first) {
      low = p;
      high = p;
      first = false;
    }
    for (std::size_t a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], p[a]);
      high[a] = std::max(high[a], p[a]);
    }
  });
  const auto centre = [&](std::size_t a) {
    return static_cast<float>((static_cast<double>(low[a]) + static_cast<double>(high[a])) * 0.5);
  };
  return {centre(0), centre(1), centre(2)};
}

common::Result<std::vector<fceMesh>> objDocument::meshes(const std::vector<fcePart>& parts) const {
  std::unordered_map<std::string_view, objObject> byName;
  for (const objObject object : objects) {
    if (std::ranges::none_of(parts, [&](const fcePart& p) { return p.name == object.name; })) {
      return common::failf("unknown object {}; retain the original part names",
                           common::quote(object.name));
    }
    if (!byName.try_emplace(object.name, object).second) {
      return common::failf("duplicate object {}", common::quote(object.name));
    }
  }
  std::vector<fceMesh> result;
  result.reserve(parts.size());
  for (const fcePart& part : parts) {
    const auto found = byName.find(part.name);
    if (found != byName.end()) {
      result.push_back(mesh(found->second, part.origin));
    } else if (part.allowMissing) {
      result.emplace_back();
    } else {
      return common::failf("missing object {}", common::quote(part.name));
    }
  }
  return result;
}

common::Result<std::vector<fceMesh>> importFCEOBJ(common::ByteSpan data,
                                                  const std::vector<fcePart>& parts) {
  auto document = parseOBJ(data);
  if (!document) return std::unexpected(document.error());
  return document->meshes(parts);
}

}  // namespace resources
