#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "resources/project/formats.hpp"
#include "viv/viv.hpp"

// The ids that name one image, model or sound of an archive in the studio's
// URLs: the entry's index in the archive, "-", and the item's index within
// the entry ("3-0"), so that an id reads without any lookup and holds only
// [0-9-].
namespace studio {

struct mediaId {
  std::size_t entry = 0;
  std::size_t item = 0;
};

std::string formatMediaId(std::size_t entry, std::size_t item);
// The id's entry and item; nothing for text of any other shape, an index
// with a leading zero or one too large for the archive's entries.
std::optional<mediaId> parseMediaId(std::string_view id);

// The entry an id names, when the archive has it and its file format by the
// format table (found from its extension, ".qfs" an FSH container too) is one
// that holds accepts, and the id's item index.
struct mediaEntry {
  const viv::Entry* entry = nullptr;
  std::size_t index = 0;
  std::size_t item = 0;
};
common::Result<mediaEntry> findMediaEntry(const viv::File& archive, std::string_view id,
                                          std::string_view kind,
                                          bool (*holds)(const resources::Format& format));
// The format of an entry by its extension; none for a name of no format.
const resources::Format* formatOfEntry(const viv::Entry& entry);

// The error of an id that names nothing of that kind: '<kind> "ID" not found'.
common::Error notFound(std::string_view kind, std::string_view id);

}  // namespace studio
