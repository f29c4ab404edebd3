// The fedata records a change goes to, and their way back into the archive.
#include "carviv/carviv.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"

namespace carviv {

namespace {

// Looks up one entry and parses it. Lookup errors are wrapped with the archive path, and parse
// errors also with the entry name, since only then is it known. The record keeps the stored name,
// which StoreFedata later uses to find the entry again.
common::Result<FedataRecord> recordOf(const std::string& path, const viv::File& archive,
                                      std::string_view entry, std::string_view lang) {
  const auto found = FindFedata(archive, entry, lang);
  if (!found) return std::unexpected(common::wrap(path, found.error()));
  auto record = fedata::Parse(found->data.span());
  if (!record) return std::unexpected(common::wrapEntry(path, found->name, record.error()));
  return FedataRecord{found->name, std::move(*record)};
}

}  // namespace

common::Result<std::vector<FedataRecord>> FedataRecords(const std::string& path,
                                                        const viv::File& archive,
                                                        std::string_view entry,
                                                        std::string_view lang) {
  std::vector<FedataRecord> records;
  // For "all", entry is not consulted; otherwise the result holds exactly one record.
  if (!common::equalFold(lang, "all")) {
    auto record = recordOf(path, archive, entry, lang);
    if (!record) return std::unexpected(record.error());
    records.push_back(std::move(*record));
    return records;
  }
  const std::vector<std::string> names = FindFedataLanguages(archive);
  if (names.empty()) {
    return common::failf("{}: no fedata language entries found (looked for {})", path,
                         common::join(Languages, ", "));
  }
  for (const std::string& name : names) {
    // The stored name goes in as entry, which FindFedata prefers over lang, so lang can stay
    // empty. One record that fails to parse fails the whole call, so a change is not prepared for
    // only some of the languages.
    auto record = recordOf(path, archive, name, "");
    if (!record) return std::unexpected(record.error());
    records.push_back(std::move(*record));
  }
  return records;
}

common::Status StoreFedata(viv::File& archive, const std::string& path,
                           const FedataRecord& record) {
  // The record is serialised anew and the resulting buffer handed over as shared bytes. Set
  // reports failure when it has no entry to put them in. Only the archive in memory changes here.
  if (!archive.Set(record.entry, common::SharedBytes::own(record.file.Bytes()))) {
    return common::failf("entry {} disappeared from {}", common::quote(record.entry), path);
  }
  return {};
}

}  // namespace carviv
