// ART textures: parseART takes any bytes without a crash; a texture that
// validates extracts, every image through a PNG file, and packs back to
// exactly its bytes.
#include <algorithm>

#include "fuzz/fuzz_target.hpp"
#include "resources/project/project.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const bool valid = resources::Validate("art", input, 0).has_value();
  const auto limited = resources::Validate("art", input, 16);
  fuzz::require(!limited || valid, "a size limit only adds a failure");
  const auto projectFiles = resources::Extract("art", input);
  fuzz::require(projectFiles.has_value() == valid, "a texture extracts exactly when it validates");
  if (!projectFiles) return;
  const auto packed = resources::Pack("art", *projectFiles);
  fuzz::require(packed.has_value(), "an extracted texture packs");
  fuzz::require(std::ranges::equal(*packed, input), "an extracted texture packs back to its bytes");
}
