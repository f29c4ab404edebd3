// BNK sound banks: parseBNK takes any bytes without a crash; what it accepts
// has sections inside the pool and fixups inside the header; a bank that
// validates extracts, every PCM sample through a WAV file, and packs back to
// exactly its bytes.
#include <algorithm>

#include "fuzz/fuzz_target.hpp"
#include "resources/project.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  resources::project parsed;
  parsed.Format = "bnk";
  if (parsed.parseBNK(input)) {
    const std::int64_t pool = common::readLittleEndian32(input, 8);
    for (const resources::section& s : parsed.Sections) {
      fuzz::require(s.Offset >= pool && s.Size > 0 &&
                        static_cast<std::uint64_t>(s.Offset + s.Size) <= size &&
                        (s.Encoding == "wav") == s.Audio.has_value(),
                    "a sample section lies inside the pool");
    }
    for (const resources::fixup& f : parsed.Fixups) {
      fuzz::require(f.Position >= 20 && f.Width >= 1 && f.Width <= 4 &&
                        f.Position + f.Width <= pool && f.Endian == "big",
                    "a fixup lies in a PT header");
    }
  }

  const bool valid = resources::Validate("bnk", input, 0).has_value();
  const auto projectFiles = resources::Extract("bnk", input);
  fuzz::require(projectFiles.has_value() == valid, "a bank extracts exactly when it validates");
  if (!projectFiles) return;
  const auto packed = resources::Pack("bnk", *projectFiles);
  fuzz::require(packed.has_value(), "an extracted bank packs");
  fuzz::require(std::ranges::equal(*packed, input), "an extracted bank packs back to its bytes");
}
