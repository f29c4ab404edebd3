// Resource projects: Validate of every format answers for any bytes, and a
// curve table that extracts packs back to exactly its bytes.
#include <algorithm>
#include <string_view>

#include "fuzz/fuzz_target.hpp"
#include "resources/project/project.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  for (const std::string_view format : {"fce", "fsh", "art", "bnk", "ctb", "ltb", "tga"}) {
    (void)resources::Validate(format, input, 0);
    (void)resources::Validate(format, input, 64);
  }
  for (const std::string_view format : {"ctb", "ltb"}) {
    const auto projectFiles = resources::Extract(format, input);
    fuzz::require(projectFiles.has_value() == resources::Validate(format, input, 0).has_value(),
                  "a curve table extracts exactly when it validates");
    if (!projectFiles) continue;
    const auto packed = resources::Pack(format, *projectFiles);
    fuzz::require(packed.has_value(), "an extracted curve table packs");
    fuzz::require(std::ranges::equal(*packed, input), "a curve table packs back to its bytes");
  }
}
