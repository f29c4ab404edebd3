// FSH containers: parseFSH takes any bytes without a crash; what it accepts
// has one section per distinct block inside the data, and one fixup per
// directory entry; every block whose code is a palette's is a palette section,
// whatever its name, and an image without a palette of its own carries the
// container's one stand-alone palette; a container that validates extracts,
// and its project packs back to exactly its bytes, compressed or not.
#include <algorithm>
#include <string_view>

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
    const auto palettes = std::ranges::count(parsed.Sections, std::string_view("fsh-palette"),
                                             &resources::section::Encoding);
    const auto palette = std::ranges::find(parsed.Sections, std::string_view("fsh-palette"),
                                           &resources::section::Encoding);
    for (const resources::section& s : parsed.Sections) {
      fuzz::require(s.Offset >= 16 && s.Size >= 16 &&
                        static_cast<std::uint64_t>(s.Offset + s.Size) <= size &&
                        s.Footer.size() < static_cast<std::size_t>(s.Size),
                    "a section lies inside the data");
      const common::ByteSpan block =
          input.subspan(static_cast<std::size_t>(s.Offset), static_cast<std::size_t>(s.Size));
      const bool paletteCode = resources::fshPaletteEntrySize(block[0]) != 0;
      if (s.Encoding == "fsh-palette") {
        fuzz::require(paletteCode, "a palette section is a block of a palette code");
        fuzz::require(std::ranges::equal(s.Header, block.first(s.Header.size())) &&
                          s.Header.size() + s.Footer.size() == block.size(),
                      "a stand-alone palette keeps its header and entries");
        continue;
      }
      fuzz::require(s.Encoding == "fsh-image", "every other section is an image");
      fuzz::require(!paletteCode, "a block of a palette code is no image, whatever its name");
      fuzz::require(std::ranges::equal(common::ByteSpan(s.Header).first(16), block.first(16)),
                    "an image section keeps its header");
      if (s.Header.size() == 16) continue;
      fuzz::require(s.Header[0] == 0x7B && resources::fshPalette(s),
                    "only an indexed image carries the shared palette");
      fuzz::require(palettes == 1 &&
                        std::ranges::equal(common::ByteSpan(s.Header).subspan(16), palette->Header),
                    "the shared palette is the container's one stand-alone palette");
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
