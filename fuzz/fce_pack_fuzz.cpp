// Packing a model project whose model.obj is the input, over a fixed small
// donor: packing either fails with a message or gives a model that passes its
// check, and the donor's own export packs back to the donor byte for byte.
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/project/project.hpp"

namespace {

// Two parts, :HB with a quad of two triangles and :WHL with one triangle,
// every table end to end behind the header.
common::ByteVector donorModel() {
  const std::string obj =
      "o HB\n"
      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 1\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "usemtl fce_t00000001_f00000105\n"
      "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"
      "o WHL\n"
      "v 5 0 0\nv 6 0 0\nv 5 1 0\n"
      "usemtl fce_t00000000_f00000001\n"
      "f 5/1 6/2 7/3\n";
  auto model = resources::CreateFCE(common::asBytes(obj), std::nullopt);
  fuzz::require(model.has_value(), "the donor is created");
  return *model;
}

const common::ByteVector& donor() {
  static const common::ByteVector model = donorModel();
  return model;
}

const resources::files& donorProject() {
  static const resources::files project = *resources::Extract("fce", donor());
  return project;
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool unchanged = resources::Pack("fce", donorProject()) == donor();
  fuzz::require(unchanged, "an unchanged project packs back");
  resources::files project = donorProject();
  const bool damaged = size > 0 && (data[0] & 1) != 0;
  project[damaged ? "damaged.obj" : "model.obj"] =
      common::ByteVector(data + (size > 0 ? 1 : 0), data + size);
  const auto packed = resources::Pack("fce", project);
  if (!packed) return;
  fuzz::require(resources::Validate("fce", *packed, 0).has_value(), "a packed model is valid");
}
