// FSH containers: parseFSH takes any bytes without a crash; what it accepts
// has one section per distinct block inside the data, images and a shared
// palette among them, and one fixup per directory entry; a container that
// validates extracts, and its project packs back to exactly its bytes,
// compressed or not.
#include <algorithm>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/project.hpp"
#include "resources/textures/fsh.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  resources::project parsed;
  parsed.Format = "fsh";
  if (parsed.parseFSH(input)) {
    const std::uint32_t count = common::ByteReader(input).from(8).u32le().value_or(0);
    fuzz::require(parsed.Fixups.size() == count, "one fixup per directory entry");
    fuzz::require(parsed.Sections.size() <= count, "at most one section per directory entry");
    for (const resources::section& s : parsed.Sections) {
      fuzz::require(s.Offset >= 16 && s.Size >= 16 &&
                        static_cast<std::uint64_t>(s.Offset + s.Size) <= size &&
                        s.Footer.size() < static_cast<std::size_t>(s.Size),
                    "a section lies inside the data");
      const common::ByteSpan block =
          input.subspan(static_cast<std::size_t>(s.Offset), static_cast<std::size_t>(s.Size));
      if (s.Encoding == "fsh-palette") {
        fuzz::require(std::ranges::equal(s.Header, block.first(s.Header.size())) &&
                          s.Header.size() + s.Footer.size() == block.size(),
                      "a shared palette keeps its header and entries");
        continue;
      }
      fuzz::require(s.Encoding == "fsh-image", "every other section is an image");
      fuzz::require(std::ranges::equal(common::ByteSpan(s.Header).first(16), block.first(16)),
                    "an image section keeps its header");
      fuzz::require(s.Header.size() == 16 || (s.Header[0] == 0x7B && resources::fshPalette(s)),
                    "only an indexed image carries the shared palette");
    }
  }

  const bool valid = resources::Validate("fsh", input, 0).has_value();
  const auto limited = resources::Validate("fsh", input, 16);
  fuzz::require(!limited || valid, "a size limit only adds a failure");
  const auto projectFiles = resources::Extract("fsh", input);
  fuzz::require(projectFiles.has_value() == valid,
                "a container extracts exactly when it validates");
  if (!projectFiles) return;
  const auto packed = resources::Pack("fsh", *projectFiles);
  fuzz::require(packed.has_value(), "an extracted container packs");
  fuzz::require(std::ranges::equal(*packed, input),
                "an extracted container packs back to its bytes");
}
