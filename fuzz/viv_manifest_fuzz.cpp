// The extraction manifest reader on any text: it never crashes, what it reads
// survives being written and read again, and restoring a layout from it with
// entries of the sizes it names either gives an archive that reads back with
// those entries or gives up.
#include <algorithm>

#include "fuzz/fuzz_target.hpp"
#include "viv/folder_form.hpp"
#include "viv/viv.hpp"

namespace {

// Larger entries only test memset.
constexpr std::int64_t kMaxEntrySize = 1 << 16;

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto manifest = viv::parseVivManifest(fuzz::bytes(data, size));
  if (!manifest) return;
  const auto again = viv::parseVivManifest(common::asBytes(viv::vivManifestJSON(*manifest)));
  fuzz::require(again.has_value() && again->Entries.size() == manifest->Entries.size() &&
                    again->Gaps.size() == manifest->Gaps.size(),
                "a manifest read is written and read again");

  viv::File archive;
  for (const viv::vivManifestEntry& entry : manifest->Entries) {
    const auto length = std::clamp<std::int64_t>(entry.Size, 0, kMaxEntrySize);
    archive.Entries.push_back({entry.name(), common::SharedBytes::own(common::ByteVector(
                                                 static_cast<std::size_t>(length), 0x5a))});
  }
  const auto layout = viv::restoreVivLayout(*manifest, archive);
  if (!layout) return;
  const common::ByteVector bytes = layout->join();
  const auto restored = viv::Read(bytes);
  fuzz::require(restored && restored->Entries.size() == archive.Entries.size(),
                "a restored layout reads back");
  for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
    fuzz::require(restored->Entries[i].Name == archive.Entries[i].Name &&
                      std::ranges::equal(restored->Entries[i].Data, archive.Entries[i].Data),
                  "a restored layout holds the entries");
  }
}
