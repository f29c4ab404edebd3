// An archive packed from a folder in the byte layout its extraction recorded.
#include <algorithm>

#include "viv/folder_form.hpp"

namespace viv {

namespace {

// The bytes of the layout from offset on equal range's first bytes, so far as
// the layout reaches; what lies beyond the layout's end is appended.
bool placeRange(Layout& layout, std::uint64_t offset, const common::SharedBytes& range) {
  if (offset > layout.size()) return false;
  const auto overlap =
      static_cast<std::size_t>(std::min<std::uint64_t>(range.size(), layout.size() - offset));
  if (!layout.holds(offset, range.span().first(overlap))) return false;
  layout.append(*range.slice(overlap, range.size() - overlap));
  return true;
}

// Whether the layout's own directory describes the archive's entries. The
// directory is read from the first piece when it lies there, from a copy of
// the whole layout otherwise.
bool describes(const Layout& layout, const File& archive) {
  const auto spans = layout.spans();
  const common::ByteSpan head = spans.empty() ? common::ByteSpan() : spans.front();
  auto directory = ReadDirectory(head, layout.size());
  common::ByteVector whole;
  if (!directory) {
    whole = layout.join();
    directory = ReadDirectory(whole, whole.size());
  }
  if (!directory || directory->size() != archive.Entries.size()) return false;
  for (std::size_t i = 0; i < directory->size(); ++i) {
    const DirectoryEntry& stored = (*directory)[i];
    const Entry& entry = archive.Entries[i];
    if (stored.Name != entry.Name || static_cast<std::size_t>(stored.Length) != entry.Data.size() ||
        !layout.holds(static_cast<std::uint64_t>(stored.Offset), entry.Data.span())) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Layout> restoreVivLayout(const std::optional<vivManifest>& manifest,
                                       const File& archive) {
  if (!manifest || manifest->Entries.size() != archive.Entries.size()) return std::nullopt;
  struct Range {
    std::int64_t offset;
    common::SharedBytes bytes;
  };
  std::vector<Range> ranges;
  for (const vivGap& gap : manifest->Gaps) {
    ranges.push_back({gap.Offset, gap.Data});
  }
  for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
    const vivManifestEntry& recorded = manifest->Entries[i];
    const Entry& entry = archive.Entries[i];
    if (entry.Name != recorded.name() || recorded.Size < 0 ||
        static_cast<std::uint64_t>(recorded.Size) != entry.Data.size() || recorded.Offset < 0) {
      return std::nullopt;
    }
    ranges.push_back({recorded.Offset, entry.Data});
  }
  std::ranges::stable_sort(ranges, {}, &Range::offset);

  Layout layout;
  for (const Range& range : ranges) {
    if (range.offset < 0 ||
        !placeRange(layout, static_cast<std::uint64_t>(range.offset), range.bytes)) {
      return std::nullopt;
    }
  }
  if (!describes(layout, archive)) return std::nullopt;
  return layout;
}

}  // namespace viv
