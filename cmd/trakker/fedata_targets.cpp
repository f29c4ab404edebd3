/*
 * Loads fedata records from a loose file or a VIV archive and writes them back. Each record
 * becomes a target, and all targets of one load share the same parsed archive, or none for a loose
 * file. Changes to a target's record stay in the target until saving stores them in the archive
 * object, which is then written as a whole. The caller takes the lock on the output first and
 * passes it to the save.
 */
#include "cmd/trakker/fedata_targets.hpp"

#include <fmt/format.h>

#include "carviv/carviv.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"

namespace trakker {

bool isArchive(common::ByteSpan bytes) {
  // The size test comes first because first(4) needs four bytes; a shorter or empty input counts
  // as a loose file.
  return bytes.size() >= 4 && common::asText(bytes.first(4)) == viv::Magic;
}

bool meansAllLanguages(std::string_view lang) {
  return common::equalFold(lang, "all");
}

namespace {

// Wraps the archive in a shared pointer, so that it lives as long as any target refers to it and
// every target stores into the same object.
common::Result<std::shared_ptr<viv::File>> parseArchive(const std::string& path,
                                                        common::SharedBytes bytes) {
  auto archive = readArchive(path, std::move(bytes));
  if (!archive) return std::unexpected(archive.error());
  return std::make_shared<viv::File>(std::move(*archive));
}

// The records of an archive that the entry and lang choose, as targets.
common::Result<std::vector<target>> archiveTargets(const std::string& path,
                                                   const std::shared_ptr<viv::File>& archive,
                                                   std::string_view entry, std::string_view lang) {
  auto records = carviv::FedataRecords(path, *archive, entry, lang);
  if (!records) return std::unexpected(records.error());
  std::vector<target> targets;
  for (carviv::FedataRecord& record : *records) {
    // The pointer is copied and the rest moved; the records are not used again after this loop.
    targets.push_back(target{path, archive, std::move(record.entry), std::move(record.file)});
  }
  return targets;
}

}  // namespace

common::Result<target> loadTarget(const std::string& path, std::string_view entry,
                                  std::string_view lang, const std::string& written) {
  auto bytes = readInput(path, written);
  if (!bytes) return std::unexpected(bytes.error());
  if (isArchive(bytes->span())) {
    // Gives the bytes away, so this branch must return and not fall through to the parse of a
    // loose record below.
    const auto archive = parseArchive(path, std::move(*bytes));
    if (!archive) return std::unexpected(archive.error());
    auto targets = archiveTargets(path, *archive, entry, lang);
    if (!targets) return std::unexpected(targets.error());
    // Takes the first match, which relies on a successful selection holding at least one.
    return std::move(targets->front());
  }
  // Both options choose among entries, so for a loose file they are an error instead of being
  // ignored.
  if (!entry.empty() || !lang.empty()) {
    return common::failf("{} is not a VIV archive; -entry and -lang require one", path);
  }
  auto record = fedata::Parse(bytes->span());
  if (!record) return std::unexpected(common::wrap(path, record.error()));
  // The null archive is what later tells save to write the record's own bytes.
  return target{path, nullptr, "", std::move(*record)};
}

common::Result<std::vector<target>> loadTargets(const std::string& path, std::string_view entry,
                                                std::string_view lang, const std::string& written) {
  const bool all = meansAllLanguages(lang);
  if (!entry.empty() && all) return common::fail("-entry cannot be combined with -lang all");
  // Anything but "all" means one target, wrapped in a vector so that callers handle both cases
  // alike.
  if (!all) {
    auto single = loadTarget(path, entry, lang, written);
    if (!single) return std::unexpected(single.error());
    std::vector<target> targets;
    targets.push_back(std::move(*single));
    return targets;
  }

  auto bytes = readInput(path, written);
  if (!bytes) return std::unexpected(bytes.error());
  if (!isArchive(bytes->span()))
    return common::failf("{} is not a VIV archive; -lang all requires one", path);
  const auto archive = parseArchive(path, std::move(*bytes));
  if (!archive) return std::unexpected(archive.error());
  // The entry is passed empty: a given one was already refused together with "all".
  return archiveTargets(path, *archive, "", lang);
}

namespace {

// Changes only the archive object in memory; the file is written by writeArchive afterwards.
common::Status storeInArchive(const target& record) {
  return carviv::StoreFedata(*record.archive, record.path, {record.entry, record.file});
}

}  // namespace

common::Status target::save(const std::string& output, const common::ChangeLock& lock) const {
  // A loose record is the whole file, so its bytes replace the output directly.
  if (!archive) return common::replaceLockedFile(lock, output, file.Bytes());
  if (auto stored = storeInArchive(*this); !stored) return stored;
  return writeArchive(*archive, output, lock);
}

common::Status saveTargets(const std::vector<target>& targets, const std::string& output,
                           const common::ChangeLock& lock) {
  if (targets.empty()) return {};
  if (targets.size() == 1) return targets.front().save(output, lock);
  // Every record is stored before the single write: three languages mean three stores and one
  // written file. A failed store returns with the output still unwritten.
  for (const target& record : targets) {
    if (auto stored = storeInArchive(record); !stored) return stored;
  }
  // Any target's archive would do, since they share one object that now holds all the records.
  return writeArchive(*targets.front().archive, output, lock);
}

}  // namespace trakker
