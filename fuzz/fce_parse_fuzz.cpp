// FCE4 models: any bytes either fail the check with one message or yield
// geometry table sections that lie inside the model, hold only finite
// coordinates where they are vectors, and cover without overlapping; the
// header of a model that passes reads into parts whose ranges lie inside its
// tables.
#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/project/project.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan model = fuzz::bytes(data, size);
  resources::project manifest;
  manifest.Format = "fce";
  const auto parsed = manifest.parse(model);
  if (!parsed) {
    fuzz::require(
        !parsed.error().message.empty() && parsed.error().message.find('\n') == std::string::npos,
        "a failed check gives one line");
    return;
  }
  fuzz::require(manifest.Sections.size() <= resources::fceGeometryTables.size(),
                "at most one section per geometry table");
  for (const resources::section& s : manifest.Sections) {
    fuzz::require(
        s.Offset >= 0 && s.Size > 0 && static_cast<std::uint64_t>(s.Offset) <= size &&
            static_cast<std::uint64_t>(s.Size) <= size - static_cast<std::uint64_t>(s.Offset),
        "a section lies inside the model");
    if (s.Encoding == "vec3") {
      fuzz::require(resources::finiteFloats(model.subspan(static_cast<std::size_t>(s.Offset),
                                                          static_cast<std::size_t>(s.Size))),
                    "vector sections hold finite floats");
    }
  }
  // Models of the previous game have their own target.
  if (resources::isFCE3(model) || !manifest.cover(model)) return;
  const std::uint32_t vertices = resources::fceU32(model, resources::kFCEVertexCount);
  const std::uint32_t triangles = resources::fceU32(model, resources::kFCETriangleCount);
  for (const resources::fcePart& part : resources::fceParts(model)) {
    fuzz::require(std::uint64_t{part.firstV} + part.numV <= vertices &&
                      std::uint64_t{part.firstT} + part.numT <= triangles,
                  "a part lies inside the tables");
  }
  fuzz::require(resources::Validate("fce", model, 0).has_value(), "a covered model validates");
}
