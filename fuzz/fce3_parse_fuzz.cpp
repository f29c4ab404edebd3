// FCE3 models of the previous game: any bytes, and the same bytes made to
// look like an FCE3 header, either fail the check with one message or give
// sections inside the model, an FCE4 view that passes the FCE4 check, parts
// inside its tables with one role each, and, when its tables do not overlap, a
// model project.
#include <algorithm>
#include <string>

#include "common/byte_reader.hpp"
#include "fuzz/fce3_shape.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/project/project.hpp"

namespace {

void checkModel(common::ByteSpan model) {
  resources::project manifest;
  manifest.Format = "fce";
  const auto parsed = manifest.parse(model);
  if (!parsed) {
    fuzz::require(
        !parsed.error().message.empty() && parsed.error().message.find('\n') == std::string::npos,
        "a failed check gives one line");
    return;
  }
  if (!resources::isFCE3(model)) return;
  for (const resources::section& s : manifest.Sections) {
    fuzz::require(s.Offset >= static_cast<std::int64_t>(resources::kFCE3HeaderSize) && s.Size > 0 &&
                      static_cast<std::uint64_t>(s.Offset) <= model.size() &&
                      static_cast<std::uint64_t>(s.Size) <=
                          model.size() - static_cast<std::uint64_t>(s.Offset),
                  "a section lies inside the model behind its header");
  }
  const auto view = resources::fce3AsFCE4(model);
  fuzz::require(view.has_value(), "a model that passes has an FCE4 view");
  resources::project viewManifest;
  viewManifest.Format = "fce";
  fuzz::require(viewManifest.parse(*view).has_value(), "the view passes the FCE4 check");
  const std::uint32_t vertices = resources::fceU32(*view, resources::kFCEVertexCount);
  const std::uint32_t triangles = resources::fceU32(*view, resources::kFCETriangleCount);
  const std::vector<resources::fcePart> parts = resources::fceParts(*view);
  for (const resources::fcePart& part : parts) {
    fuzz::require(std::uint64_t{part.firstV} + part.numV <= vertices &&
                      std::uint64_t{part.firstT} + part.numT <= triangles,
                  "a part lies inside the tables");
  }
  fuzz::require(resources::fce3RoleNames(model).size() == parts.size() &&
                    resources::fce3PartNames(model).size() == parts.size(),
                "every part has a role and an original name");
  // Tables that overlap are refused by extraction, as in FCE4 models.
  if (!manifest.cover(model)) return;
  const auto project = resources::Extract("fce", model);
  fuzz::require(project.has_value(), "a covered model extracts");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  checkModel(input);
  if (size < resources::kFCE3HeaderSize) return;
  checkModel(fuzz::shapedAsFCE3(input));
}
