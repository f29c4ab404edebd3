/*
 * Loads performance data from an archive or a loose file and writes it back in the same form.
 * loadCarp decides between the two by the content, not the file name, and leaves the archive
 * pointer null for a loose file; save branches on that pointer.
 */
#include <fmt/format.h>

#include "cmd/trakker/carp_commands.hpp"
#include "cmd/trakker/fedata_targets.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/atomic_write.hpp"

namespace trakker {

namespace {

constexpr std::string_view kEntryName = "carp.txt";

}  // namespace

common::Result<carpTarget> loadCarp(const std::string& path, const std::string& written) {
  auto bytes = readInput(path, written);
  if (!bytes) return std::unexpected(bytes.error());
  carpTarget target{path, nullptr, "", {}};
  common::ByteSpan text = bytes->span();
  if (isArchive(text)) {
    auto archive = readArchive(path, std::move(*bytes));
    if (!archive) return std::unexpected(archive.error());
    target.archive = std::make_shared<viv::File>(std::move(*archive));
    const auto index = target.archive->Find(kEntryName);
    if (!index) return common::failf("{}: no {} entry in the archive", path, kEntryName);
    const viv::Entry& entry = target.archive->Entries[*index];
    target.entry = entry.Name;
    // bytes was moved from above, so the old span must not be used any more; the entry's data
    // stays alive through target.archive while it is parsed.
    text = entry.Data.span();
  }
  auto file = resources::carp::Parse(text);
  if (!file) {
    if (target.archive) return std::unexpected(common::wrapEntry(path, target.entry, file.error()));
    return std::unexpected(common::wrap(path, file.error()));
  }
  target.file = std::move(*file);
  return target;
}

common::Status carpTarget::save(const std::string& output, const common::ChangeLock& lock) const {
  std::string text = file.Bytes();
  if (!archive) return common::replaceLockedFile(lock, output, common::asBytes(text));
  // The loaded archive is shared and save is const, so the change goes into a copy. The entry is
  // set under its stored name, which keeps that spelling.
  viv::File changed = *archive;
  changed.Set(entry, common::SharedBytes::own(common::ByteVector(text.begin(), text.end())));
  return writeArchive(changed, output, lock);
}

}  // namespace trakker
