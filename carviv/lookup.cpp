/*
 * Chooses which archive entry holds the fedata record to use. An explicit entry name is tried
 * first, then a language, and with neither given the known languages in order of preference, then
 * whatever entry looks like fedata. Lookups work on indices into Entries, and failures list the
 * names the archive does have.
 */
#include "carviv/carviv.hpp"

#include <ranges>

#include "common/strings.hpp"

#include "common/quote.hpp"
#include "common/utf8.hpp"

namespace carviv {

namespace {

std::string_view baseNameView(std::string_view name) {
  // Both slash kinds count, so "a/b\c" gives "c"; a name without either is returned whole.
  const std::size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::optional<std::size_t> firstFedataByBaseName(const viv::File& archive) {
  for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
    if (common::toLower(baseNameView(archive.Entries[i].Name)).starts_with("fedata.")) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> firstKnownLanguage(const viv::File& archive) {
  // The outer order is that of Languages, so the preferred language wins even if its entry comes
  // later in the archive.
  for (const std::string_view language : Languages) {
    if (auto index = findEntry(archive, "fedata." + std::string(language))) return index;
  }
  return std::nullopt;
}

common::Error notFound(const viv::File& archive, std::string_view name) {
  return common::Error{
      fmt::format("entry {} not found (available: {})", common::quote(name), entryList(archive))};
}

}  // namespace

std::string baseName(std::string_view name) {
  return std::string(baseNameView(name));
}

std::optional<std::size_t> findEntry(const viv::File& archive, std::string_view name) {
  // Whole names are tried over the full archive first: with "x/fedata.eng" stored before
  // "fedata.eng", looking for "fedata.eng" gives the second. A name containing a slash can match
  // only here, as base names have none.
  if (auto index = archive.Find(name)) return index;
  for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
    if (common::equalFold(baseNameView(archive.Entries[i].Name), name)) return i;
  }
  return std::nullopt;
}

std::string entryList(const viv::File& archive) {
  if (archive.Entries.empty()) return "none";
  return common::join(archive.Entries | std::views::transform(&viv::Entry::Name), ", ");
}

common::Result<FedataEntry> FindFedata(const viv::File& archive, std::string_view entry,
                                       std::string_view lang) {
  std::optional<std::size_t> index;
  if (!entry.empty()) {
    // Uses Find rather than findEntry, so an explicit entry has to give the whole stored name,
    // folders included.
    index = archive.Find(entry);
    if (!index) return std::unexpected(notFound(archive, entry));
  } else if (!lang.empty()) {
    // One leading dot is dropped, so ".ENG" and "eng" both look for "fedata.eng".
    if (lang.starts_with('.')) lang.remove_prefix(1);
    const std::string name = "fedata." + common::toLower(lang);
    index = findEntry(archive, name);
    // A requested language that is absent is an error; no other language is tried in its place.
    if (!index) return std::unexpected(notFound(archive, name));
  } else {
    index = firstKnownLanguage(archive);
    if (!index) index = firstFedataByBaseName(archive);
    if (!index) return common::failf("no fedata entry found (available: {})", entryList(archive));
  }
  const viv::Entry& chosen = archive.Entries[*index];
  return FedataEntry{chosen.Name, chosen.Data};
}

std::vector<std::string> FindFedataLanguages(const viv::File& archive) {
  std::vector<std::string> names;
  for (const std::string_view language : Languages) {
    // Returns the name as stored, which may differ in case or carry a folder, so that it can be
    // passed back as an explicit entry.
    if (auto index = findEntry(archive, "fedata." + std::string(language))) {
      names.push_back(archive.Entries[*index].Name);
    }
  }
  return names;
}

}  // namespace carviv
