// The resource manifest: whatever reads as a manifest is written back in the
// program's form, and that form reads back as the same manifest.
#include "fuzz/fuzz_target.hpp"
#include "resources/project/project.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto manifest = resources::readManifest(fuzz::bytes(data, size));
  if (!manifest) return;
  const std::string written = resources::manifestJSON(*manifest);
  const auto again = resources::readManifest(common::asBytes(written));
  fuzz::require(again.has_value(), "a written manifest reads back");
  // Text that is not valid UTF-8 is written as U+FFFD, so only the rest must
  // come back unchanged.
  fuzz::require(again->Version == manifest->Version &&
                    again->Sections.size() == manifest->Sections.size() &&
                    again->Fixups == manifest->Fixups && again->Compressed == manifest->Compressed,
                "a manifest keeps its numbers through writing and reading");
  fuzz::require(resources::manifestJSON(*again) == written, "writing a manifest is stable");
}
