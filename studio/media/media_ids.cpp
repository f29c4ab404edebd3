/*
 * Builds the ids of media items from an entry index and an item index, reads them back, and finds
 * the archive entry that such an id names. A lookup parses the id, checks the entry index against
 * the archive, then asks the caller's predicate about the entry's format; a failure at any of
 * these steps gives the same not-found error. The item index is passed on unchecked, so callers
 * must test it against the entry's contents.
 */
#include "studio/media/media_ids.hpp"

#include <algorithm>
#include <charconv>

#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/project/formats.hpp"

namespace studio {

namespace {

// A decimal index without sign or leading zero.
std::optional<std::size_t> parseIndex(std::string_view text) {
  // Refusing leading zeros leaves each index one spelling: "0" passes, "00" and "07" do not.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::size_t value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits must fill the whole text: in "3-0-1" the item part "0-1" stops at the dash and is
  // refused, as is an overflowing number.
  if (code != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string formatMediaId(std::size_t entry, std::size_t item) {
  return fmt::format("{}-{}", entry, item);
}

std::optional<mediaId> parseMediaId(std::string_view id) {
  const std::size_t dash = id.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto entry = parseIndex(id.substr(0, dash));
  const auto item = parseIndex(id.substr(dash + 1));
  if (!entry || !item || *entry >= static_cast<std::size_t>(viv::kMaxEntries)) return std::nullopt;
  return mediaId{.entry = *entry, .item = *item};
}

common::Result<mediaEntry> findMediaEntry(const viv::File& archive, std::string_view id,
                                          std::string_view kind,
                                          bool (*holds)(const resources::Format& format)) {
  const auto parsed = parseMediaId(id);
  if (!parsed || parsed->entry >= archive.Entries.size())
    return std::unexpected(notFound(kind, id));
  const viv::Entry& entry = archive.Entries[parsed->entry];
  const resources::Format* format = formatOfEntry(entry);
  if (format == nullptr || !holds(*format)) return std::unexpected(notFound(kind, id));
  return mediaEntry{.entry = &entry, .index = parsed->entry, .item = parsed->item};
}

const resources::Format* formatOfEntry(const viv::Entry& entry) {
  return resources::findFormat(resources::formatOfFile(entry.Name));
}

common::Error notFound(std::string_view kind, std::string_view id) {
  return common::Error{fmt::format("{} {} not found", kind, common::quote(id))};
}

}  // namespace studio
