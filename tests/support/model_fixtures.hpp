#pragma once

// FCE4 models laid out by hand for the tests, without the code under test: a
// header with bytes that no field names in its uninterpreted regions, then
// every table in the header's order with gap bytes between them.
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"

namespace testing_support {

struct ModelVec {
  float x = 0;
  float y = 0;
  float z = 0;
};

struct ModelTriangle {
  std::uint32_t texture = 0;
  std::array<std::uint32_t, 3> vertices{};
  std::array<std::uint32_t, 3> reserved{};
  std::uint32_t flags = 0;
  std::array<float, 3> u{};
  std::array<float, 3> v{};
};

struct ModelPart {
  std::string name;  // up to 64 bytes; the rest of the field is zero
  ModelVec origin;
  std::uint32_t firstVertex = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t firstTriangle = 0;
  std::uint32_t triangleCount = 0;
};

struct ModelDummy {
  std::string name;
  ModelVec position;
};

// Entry i of the primary, interior, secondary and driver colour arrays.
struct ModelColor {
  std::array<std::uint8_t, 4> primary{};
  std::array<std::uint8_t, 4> interior{};
  std::array<std::uint8_t, 4> secondary{};
  std::array<std::uint8_t, 4> driver{};
};

struct Model {
  std::vector<ModelPart> parts;
  std::vector<ModelDummy> dummies;
  std::vector<ModelColor> colors;
  std::vector<ModelVec> vertices;
  std::vector<ModelVec> normals;
  std::vector<ModelVec> damagedVertices;
  std::vector<ModelVec> damagedNormals;
  std::vector<ModelTriangle> triangles;
  ModelVec halfSize;
  std::uint32_t texturePages = 1;
  // The undamaged tables share the offsets of the vertex and normal tables;
  // otherwise they follow every other table.
  bool sharedUndamaged = true;
  // Bytes between two tables and behind the last one.
  std::string gap = "gap!";
};

inline std::string f32(float value) {
  return le32(std::bit_cast<std::uint32_t>(value));
}

// The little-endian u32 at offset of the bytes.
inline std::uint32_t u32At(const std::string& data, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t{static_cast<unsigned char>(data[offset + i])} << (8 * i);
  }
  return value;
}

inline std::string vec(const ModelVec& v) {
  return f32(v.x) + f32(v.y) + f32(v.z);
}

inline std::string triangleRecord(const ModelTriangle& t) {
  std::string record = le32(t.texture);
  for (const std::uint32_t index : t.vertices) record += le32(index);
  for (const std::uint32_t word : t.reserved) record += le32(word);
  record += le32(t.flags);
  for (const float u : t.u) record += f32(u);
  for (const float v : t.v) record += f32(v);
  return record;
}

// Bytes that no field names, different for each table.
inline std::string pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 29 + seed * 53 + 7);
  return bytes;
}

inline void put(std::string& data, std::size_t offset, const std::string& bytes) {
  data.replace(offset, bytes.size(), bytes);
}

inline std::string fceModel(const Model& m) {
  std::string header = pattern(0x2038, 1);
  // Every interpreted field starts out zero: counts, offsets, arrays, names.
  header.replace(0x08, 0x924 - 0x08, std::string(0x924 - 0x08, '\0'));
  header.replace(0xA28, 0x1E28 - 0xA28, std::string(0x1E28 - 0xA28, '\0'));
  put(header, 0x00, le32(0x00101014));
  const auto vertexCount = static_cast<std::uint32_t>(m.vertices.size());
  const auto triangleCount = static_cast<std::uint32_t>(m.triangles.size());
  put(header, 0x08, le32(triangleCount));
  put(header, 0x0C, le32(vertexCount));
  put(header, 0x10, le32(m.texturePages));
  put(header, 0x4C, vec(m.halfSize));
  put(header, 0x58, le32(static_cast<std::uint32_t>(m.dummies.size())));
  for (std::size_t i = 0; i < m.dummies.size(); ++i) {
    put(header, 0x5C + 12 * i, vec(m.dummies[i].position));
    put(header, 0xA28 + 64 * i, m.dummies[i].name);
  }
  put(header, 0x11C, le32(static_cast<std::uint32_t>(m.parts.size())));
  for (std::size_t i = 0; i < m.parts.size(); ++i) {
    const ModelPart& p = m.parts[i];
    put(header, 0x120 + 12 * i, vec(p.origin));
    put(header, 0x420 + 4 * i, le32(p.firstVertex));
    put(header, 0x520 + 4 * i, le32(p.vertexCount));
    put(header, 0x620 + 4 * i, le32(p.firstTriangle));
    put(header, 0x720 + 4 * i, le32(p.triangleCount));
    put(header, 0xE28 + 64 * i, p.name);
  }
  put(header, 0x820, le32(static_cast<std::uint32_t>(m.colors.size())));
  for (std::size_t i = 0; i < m.colors.size(); ++i) {
    const auto bytes = [](const std::array<std::uint8_t, 4>& c) {
      return std::string(c.begin(), c.end());
    };
    put(header, 0x824 + 4 * i, bytes(m.colors[i].primary));
    put(header, 0x864 + 4 * i, bytes(m.colors[i].interior));
    put(header, 0x8A4 + 4 * i, bytes(m.colors[i].secondary));
    put(header, 0x8E4 + 4 * i, bytes(m.colors[i].driver));
  }

  const auto vectors = [](const std::vector<ModelVec>& list) {
    std::string bytes;
    for (const ModelVec& v : list) bytes += vec(v);
    return bytes;
  };
  std::string triangles;
  for (const ModelTriangle& t : m.triangles) triangles += triangleRecord(t);
  const std::vector<std::pair<std::size_t, std::string>> tables = {
      {0x14, vectors(m.vertices)},
      {0x18, vectors(m.normals)},
      {0x1C, triangles},
      {0x20, pattern(32 * vertexCount, 2)},
      {0x24, pattern(12 * vertexCount, 3)},
      {0x28, pattern(12 * vertexCount, 4)},
      {0x34, vectors(m.damagedVertices)},
      {0x38, vectors(m.damagedNormals)},
      {0x3C, pattern(4 * vertexCount, 5)},
      {0x40, pattern(4 * vertexCount, 6)},
      {0x44, pattern(4 * vertexCount, 7)},
      {0x48, pattern(12 * triangleCount, 8)},
  };
  std::string body;
  const auto place = [&](std::size_t field, const std::string& table) {
    put(header, field, le32(static_cast<std::uint32_t>(body.size())));
    body += table;
    body += m.gap;
  };
  for (const auto& [field, table] : tables) place(field, table);
  if (m.sharedUndamaged) {
    put(header, 0x2C, header.substr(0x14, 4));
    put(header, 0x30, header.substr(0x18, 4));
  } else {
    place(0x2C, vectors(m.vertices));
    place(0x30, vectors(m.normals));
  }
  return header + body;
}

// A car body as the game's models are made: part ":HB" (two triangles over
// four vertices), part "Wheel FL  " (one triangle, a second material), the
// empty part ":HLFW", and one vertex and one triangle that no part claims;
// two dummies and two colour sets; damaged geometry that differs.
inline Model carModel() {
  Model m;
  m.parts = {
      {":HB", {0, 0.5f, 0}, 0, 4, 0, 2},
      {"Wheel FL  ", {-1, 0.25f, 1.5f}, 4, 3, 2, 1},
      {":HLFW", {0.5f, 0.5f, -2}, 7, 0, 3, 0},
  };
  m.dummies = {{"FRONT_LIGHT", {0.75f, 0.5f, -2}}, {"R_TAIL", {-0.75f, 0.5f, 2}}};
  m.colors = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}},
              {{200, 201, 202, 203}, {0, 0, 255, 255}, {17, 18, 19, 20}, {255, 254, 253, 252}}};
  m.vertices = {{1, 0, 0},    {0, 0, 1},    {-1, 0, 0},   {0, 1, 0},
                {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}, {7, 7, 7}};
  m.normals = {{0, 1, 0},       {0, 1, 0},     {0, -1, 0},    {1, 0, 0},
               {0.5f, 0.5f, 0}, {-0.0f, 1, 0}, {1e-5f, 0, 1}, {0, 0, 1}};
  m.damagedVertices = m.vertices;
  m.damagedVertices[1] = {0, -0.25f, 0.75f};
  m.damagedVertices[5] = {0, 0.05f, 0};
  m.damagedNormals = m.normals;
  m.damagedNormals[1] = {0, 0.5f, 0.5f};
  m.triangles = {
      {0, {0, 1, 1}, {11, 12, 13}, 1, {0, 1, 0.5f}, {0, 0, 1}},
      {0, {1, 2, 3}, {0, 0, 0}, 1, {0.25f, 0.1f, 0}, {0.1f, 0.75f, 0.5f}},
      {2, {0, 1, 2}, {21, 22, 23}, 0x105, {1, 0, 0}, {0, 1, 0}},
      {3, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, {0, 0, 0}},
  };
  m.halfSize = {1.5f, 1.25f, 2.5f};
  m.texturePages = 4;
  return m;
}

// A model of the previous game (FCE3): one shape, colours of four i32 (hue,
// saturation, brightness, transparency), the tables in file order behind a
// header of 0x1F04 bytes.
struct FCE3Model {
  std::uint32_t firstWord = 0x026C0020;
  std::vector<ModelPart> parts;
  std::vector<ModelDummy> dummies;
  std::vector<std::array<std::int32_t, 4>> primary;
  std::vector<std::array<std::int32_t, 4>> secondary;
  std::vector<ModelVec> vertices;
  std::vector<ModelVec> normals;
  std::vector<ModelTriangle> triangles;
  ModelVec halfSize;
};

// Header positions of the six table offsets, in table order.
inline constexpr std::array<std::size_t, 6> kFCE3TableFields = {0x10, 0x14, 0x18, 0x1C, 0x20, 0x24};

inline std::string fce3Model(const FCE3Model& m) {
  std::string header(0x1F04, '\0');
  put(header, 0x1E04, pattern(256, 9));
  const auto vertexCount = static_cast<std::uint32_t>(m.vertices.size());
  put(header, 0x00, le32(m.firstWord));
  put(header, 0x04, le32(static_cast<std::uint32_t>(m.triangles.size())));
  put(header, 0x08, le32(vertexCount));
  put(header, 0x0C, le32(1));
  put(header, 0x28, vec(m.halfSize));
  put(header, 0x34, le32(static_cast<std::uint32_t>(m.dummies.size())));
  for (std::size_t i = 0; i < m.dummies.size(); ++i) {
    put(header, 0x38 + 12 * i, vec(m.dummies[i].position));
    put(header, 0xA04 + 64 * i, m.dummies[i].name);
  }
  put(header, 0xF8, le32(static_cast<std::uint32_t>(m.parts.size())));
  for (std::size_t i = 0; i < m.parts.size(); ++i) {
    const ModelPart& p = m.parts[i];
    put(header, 0xFC + 12 * i, vec(p.origin));
    put(header, 0x3FC + 4 * i, le32(p.firstVertex));
    put(header, 0x4FC + 4 * i, le32(p.vertexCount));
    put(header, 0x5FC + 4 * i, le32(p.firstTriangle));
    put(header, 0x6FC + 4 * i, le32(p.triangleCount));
    put(header, 0xE04 + 64 * i, p.name);
  }
  const auto colors = [&](std::size_t count, std::size_t at,
                          const std::vector<std::array<std::int32_t, 4>>& list) {
    put(header, count, le32(static_cast<std::uint32_t>(list.size())));
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t c = 0; c < 4; ++c) {
        put(header, at + 16 * i + 4 * c, le32(static_cast<std::uint32_t>(list[i][c])));
      }
    }
  };
  colors(0x7FC, 0x800, m.primary);
  colors(0x900, 0x904, m.secondary);

  std::string body;
  const auto place = [&](std::size_t field, const std::string& table) {
    put(header, field, le32(static_cast<std::uint32_t>(body.size())));
    body += table;
  };
  const auto vectors = [](const std::vector<ModelVec>& list) {
    std::string bytes;
    for (const ModelVec& v : list) bytes += vec(v);
    return bytes;
  };
  std::string triangles;
  for (const ModelTriangle& t : m.triangles) triangles += triangleRecord(t);
  place(0x10, vectors(m.vertices));
  place(0x14, vectors(m.normals));
  place(0x18, triangles);
  place(0x1C, pattern(32 * vertexCount, 2));
  place(0x20, pattern(12 * vertexCount, 3));
  place(0x24, pattern(12 * vertexCount, 4));
  return header + body;
}

// The previous game's car of the real shape: 890 vertices and 1228 triangles
// in 12 parts in the game's order (high body, its four wheels, medium body,
// its four wheels, low body, tiny body) with names a modder typed, some of
// them wrong: part 6 "high  l rear wheel" sits at the front left. Four dummies,
// six primary colours and no secondary ones.
inline FCE3Model realFCE3Model() {
  struct partShape {
    const char* name;
    ModelVec origin;
    std::uint32_t vertices;
    std::uint32_t triangles;
  };
  const std::array<partShape, 12> shapes = {{
      {"S high aston martin body", {0, 0.55f, 0}, 300, 420},
      {"s high left front wheel", {-0.76f, 0.33f, 1.615f}, 40, 60},
      {"s high right front wheel", {0.76f, 0.33f, 1.615f}, 40, 60},
      {"s high left rear wheel", {-0.76f, 0.33f, -1.3f}, 40, 60},
      {"s high right rear wheel", {0.76f, 0.33f, -1.3f}, 40, 60},
      {"H astinmart body", {0, 0.55f, 0}, 200, 280},
      {"high  l rear wheel", {-0.76f, 0.33f, 1.615f}, 30, 40},
      {"high  l front wheel", {-0.76f, 0.33f, -1.3f}, 30, 40},
      {"high  r rear wheel", {0.76f, 0.33f, 1.615f}, 30, 40},
      {"high  r front wheel", {0.76f, 0.33f, -1.3f}, 30, 40},
      {"low astin body", {0, 0.5f, 0}, 70, 88},
      {"tiny astin", {0, 0.5f, 0}, 40, 40},
  }};
  FCE3Model m;
  for (const partShape& shape : shapes) {
    const auto firstVertex = static_cast<std::uint32_t>(m.vertices.size());
    const auto firstTriangle = static_cast<std::uint32_t>(m.triangles.size());
    m.parts.push_back(
        {shape.name, shape.origin, firstVertex, shape.vertices, firstTriangle, shape.triangles});
    for (std::uint32_t v = 0; v < shape.vertices; ++v) {
      const float angle = static_cast<float>(v) * 0.1f;
      m.vertices.push_back({0.3f * angle / 30.0f, 0.2f * static_cast<float>(v % 7) / 7.0f,
                            0.25f * static_cast<float>(v % 5) / 5.0f - 0.1f});
      m.normals.push_back({0, 1, 0});
    }
    for (std::uint32_t t = 0; t < shape.triangles; ++t) {
      const std::uint32_t a = t % shape.vertices;
      m.triangles.push_back({0,
                             {a, (a + 1) % shape.vertices, (a + 2) % shape.vertices},
                             {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u},
                             0,
                             {0.1f, 0.5f, 0.9f},
                             {0.2f, 0.6f, 0.3f}});
    }
  }
  m.dummies = {{"HFRE", {0.6f, 0.6f, 2.2f}},
               {"HFLO", {-0.6f, 0.6f, 2.2f}},
               {"TRLN", {-0.6f, 0.7f, -2.1f}},
               {"TRRN", {0.6f, 0.7f, -2.1f}}};
  m.primary = {{0, 0, 240, 0},    {12, 200, 130, 0}, {150, 180, 90, 0},
               {40, 210, 200, 0}, {0, 0, 30, 0},     {85, 120, 160, 0}};
  m.halfSize = {0.92f, 0.65f, 2.3f};
  return m;
}

}  // namespace testing_support
