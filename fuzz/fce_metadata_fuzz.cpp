// FCE part metadata: the metadata of a model that passes its check is written
// as the manifest's "fce" member and reads back unchanged, and written into a
// copy of the model's header it gives that header back; any manifest text that
// reads is written and read back as the same metadata, and its check against a
// donor never fails to answer.
#include <algorithm>

#include "common/utf8.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce_metadata.hpp"
#include "resources/project/project.hpp"

namespace {

std::string manifestOf(const resources::fceMetadata& metadata) {
  resources::project manifest;
  manifest.Version = 2;
  manifest.Format = "fce";
  manifest.FCE = metadata;
  return resources::manifestJSON(manifest);
}

resources::fceMetadata readBack(const std::string& json) {
  const auto manifest = resources::readManifest(common::asBytes(json));
  fuzz::require(manifest.has_value() && manifest->FCE.has_value(), "written metadata reads back");
  return *manifest->FCE;
}

// Text that is not valid UTF-8 is written as U+FFFD.
bool namesKeepTheirBytes(const resources::fceMetadata& metadata) {
  const auto valid = [](const auto& entry) { return common::isValidUtf8(entry.Name); };
  return std::ranges::all_of(*metadata.Parts, valid) &&
         std::ranges::all_of(*metadata.Parts,
                             [](const auto& p) { return common::isValidUtf8(p.Object); }) &&
         std::ranges::all_of(*metadata.Dummies, valid);
}

void checkModel(common::ByteSpan model) {
  const resources::fceMetadata metadata = resources::metadataFromFCE(model);
  const std::string json = manifestOf(metadata);
  const resources::fceMetadata back = readBack(json);
  if (!namesKeepTheirBytes(metadata)) return;
  // No colour sets are written as no "colors" key, which reads as absent.
  resources::fceMetadata expected = metadata;
  if (expected.Colors->empty()) expected.Colors.reset();
  fuzz::require(back == expected, "a model's metadata reads back unchanged");
  common::ByteVector header(model.begin(), model.begin() + resources::kFCEHeaderSize);
  back.writeHeader(header, {}, {});
  fuzz::require(std::ranges::equal(header, model.first(resources::kFCEHeaderSize)),
                "unchanged metadata writes the header it came from");
  (void)back.parts(model);
}

// A donor of two parts for the check of metadata read from text.
common::ByteVector donor() {
  common::ByteVector model(resources::kFCEHeaderSize);
  resources::fcePut(model, resources::kFCEVersionWord, resources::kFCEVersion);
  resources::fcePut(model, resources::kFCEPartCount, 2);
  return model;
}

void checkManifest(common::ByteSpan json) {
  const auto manifest = resources::readManifest(json);
  if (!manifest || !manifest->FCE) return;
  const resources::fceMetadata& metadata = *manifest->FCE;
  const std::string written = manifestOf(metadata);
  const resources::fceMetadata back = readBack(written);
  fuzz::require(manifestOf(back) == written, "writing metadata is stable");
  fuzz::require(back.HalfSize == metadata.HalfSize && back.TexturePages == metadata.TexturePages,
                "the numbers read back");
  const common::ByteVector model = donor();
  const auto parts = metadata.parts(model);
  if (!parts) return;
  common::ByteVector header = model;
  metadata.writeHeader(header, {}, {});
  // The donor's tables are empty, so every part range stays zero.
  fuzz::require(resources::Validate("fce", header, 0).has_value(),
                "checked metadata writes a valid header");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  if (resources::Validate("fce", input, 0)) {
    checkModel(input);
  } else {
    checkManifest(input);
  }
}
