/*
 * Reads BIGF archives into a list of named byte ranges, lets that list be edited and lays it out
 * again. ReadDirectory checks each range against the archive size, which lets Read slice the data
 * without further tests. Edits change only Entries, which hold no offsets; Canonical works those
 * out anew from the names and sizes. Entry data stays in separate pieces until Bytes joins them.
 */
#include "viv/viv.hpp"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.hpp"
#include "common/byte_writer.hpp"
#include "common/file_io.hpp"
#include "common/mapped_file.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"

namespace viv {

using common::ByteVector;
using common::SharedBytes;

common::Result<std::vector<DirectoryEntry>> ReadDirectory(common::ByteSpan head,
                                                          std::uint64_t size) {
  common::ByteReader reader(head);
  // size is the whole archive while head may be only its beginning, so both are tested. The
  // unchecked dereferences of the header reads below rely on these 16 bytes.
  if (size < 16 || reader.size() < 16) {
    return common::failf("viv: file of {} bytes is too small for a header", size);
  }
  const std::string_view magic = common::asText(*reader.bytes(4));
  if (magic != Magic)
    return common::failf("viv: bad magic {}, expected BIGF", common::quote(magic));
  (void)reader.skip(4);  // the total size, which nothing needs
  const std::int32_t count = *reader.i32be();
  if (count < 0 || count > kMaxEntries) {
    return common::failf("viv: implausible entry count {}", count);
  }
  (void)reader.skip(4);  // the data start, which the directory makes plain

  // An entry takes at least 9 bytes: two 4-byte words and the NUL after its name. The reservation
  // is capped by that, so a 90-byte head reserves room for at most 10 entries even if its header
  // claims a million.
  std::vector<DirectoryEntry> directory;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto offset = reader.i32be();
    const auto length = reader.i32be();
    if (!offset || !length) return common::failf("viv: truncated directory entry {}", i);
    const auto name = reader.text(reader.remaining());
    if (!name) return common::failf("viv: unterminated name in directory entry {}", i);
    // The signs are tested before the casts, and the offset before it is subtracted from size, so
    // nothing wraps. In an archive of 100 bytes, offset 90 with length 10 passes and length 11
    // fails; offset 100 passes with length 0.
    if (*offset < 0 || *length < 0 || static_cast<std::uint64_t>(*offset) > size ||
        static_cast<std::uint64_t>(*length) > size - static_cast<std::uint64_t>(*offset)) {
      return common::failf("viv: entry {} points outside the file (offset=0x{:X} length=0x{:X})",
                           common::quote(*name), *offset, *length);
    }
    // The first entry tells how many more can follow; later ones reuse the capacity.
    if (i == 0) directory.reserve(std::min(static_cast<std::size_t>(count), reader.size() / 9));
    directory.push_back({std::string(*name), *offset, *length});
  }
  return directory;
}

common::Result<File> Read(SharedBytes data) {
  auto directory = ReadDirectory(data.span(), data.size());
  if (!directory) return std::unexpected(directory.error());
  File archive;
  archive.Entries.reserve(directory->size());
  for (DirectoryEntry& entry : *directory) {
    // ReadDirectory made sure that the range lies inside the data.
    auto entryData =
        *data.slice(static_cast<std::size_t>(entry.Offset), static_cast<std::size_t>(entry.Length));
    archive.Entries.push_back({std::move(entry.Name), std::move(entryData)});
  }
  return archive;
}

namespace {

// A failure to get the bytes is passed on as it came; a parse error gets the path added, since
// Read knows only the bytes.
common::Result<File> readNamed(const std::string& path, common::Result<SharedBytes> bytes) {
  if (!bytes) return std::unexpected(bytes.error());
  auto archive = Read(std::move(*bytes));
  if (!archive) return std::unexpected(common::wrap(path, archive.error()));
  return archive;
}

}  // namespace

common::Result<File> ReadFile(const std::string& path) {
  auto bytes = common::readFile(path);
  if (!bytes) return std::unexpected(bytes.error());
  return readNamed(path, SharedBytes::own(std::move(*bytes)));
}

common::Result<File> MapFile(const std::string& path) {
  return readNamed(path, common::mapFile(path));
}

std::optional<std::size_t> File::Find(std::string_view name) const {
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    if (common::equalFold(Entries[i].Name, name)) return i;
  }
  return std::nullopt;
}

// Replaces the data alone: the entry keeps its place and its stored spelling, even if name differs
// in case.
bool File::Set(std::string_view name, SharedBytes data) {
  const auto index = Find(name);
  if (!index) return false;
  Entries[*index].Data = std::move(data);
  return true;
}

// Refuses a name that differs from an existing one only in case. Empty names and names with a NUL
// are accepted here and turned down later by Canonical.
bool File::Add(std::string_view name, SharedBytes data) {
  if (Find(name)) return false;
  Entries.push_back({std::string(name), std::move(data)});
  return true;
}

// Later entries move down by one, so indexes taken from Find before the call may no longer fit. If
// the archive holds the name twice, the second entry is what Find returns next.
bool File::Remove(std::string_view name) {
  const auto index = Find(name);
  if (!index) return false;
  Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(*index));
  return true;
}

// Sizes are summed in a first pass because the header and the first offset need the totals before
// any entry is written.
common::Result<Layout> File::Canonical() const {
  // What Read would refuse is not written.
  if (Entries.size() > static_cast<std::size_t>(kMaxEntries)) {
    return common::failf("viv: archive of {} entries is too large (the format holds at most {})",
                         Entries.size(), kMaxEntries);
  }
  // The header takes 16 bytes and each entry its name plus 9. Names of 5 and 1 bytes with 10 and 3
  // bytes of data give a data start of 16 + 14 + 10 = 40, offsets 40 and 50, and a total of 53.
  std::uint64_t dataStart = 16;
  std::uint64_t total = 0;
  for (const Entry& entry : Entries) {
    if (entry.Name.empty()) return common::fail("viv: entry with an empty name");
    // A NUL inside the name would end it early on reading, and the rest would be taken for the
    // next entry's offset and length.
    if (entry.Name.find('\0') != std::string::npos) {
      return common::failf("viv: entry name {} contains a NUL byte", common::quote(entry.Name));
    }
    dataStart += entry.Name.size() + 9;
    total += entry.Data.size();
  }
  total += dataStart;
  // The header words are signed 32-bit: a larger archive could not be read back.
  if (total > static_cast<std::uint64_t>(INT32_MAX)) {
    return common::failf("viv: archive of {} bytes is too large (the format holds at most {})",
                         total, INT32_MAX);
  }

  // Header and directory first, then the data back to back in the same order.
  common::ByteWriter head(static_cast<std::size_t>(dataStart));
  head.bytes(common::asBytes(Magic));
  head.u32be(static_cast<std::uint32_t>(total));
  head.u32be(static_cast<std::uint32_t>(Entries.size()));
  head.u32be(static_cast<std::uint32_t>(dataStart));
  // No offset or length exceeds total, which was checked above, so the casts to 32 bits lose
  // nothing.
  std::uint64_t dataPosition = dataStart;
  for (const Entry& entry : Entries) {
    head.u32be(static_cast<std::uint32_t>(dataPosition));
    head.u32be(static_cast<std::uint32_t>(entry.Data.size()));
    head.bytes(common::asBytes(entry.Name));
    head.u8(0);
    dataPosition += entry.Data.size();
  }
  Layout layout;
  layout.append(SharedBytes::own(head.take()));
  // The order must match the directory loop, or the offsets would point at other entries' data. An
  // empty entry adds no piece and does not advance dataPosition, so the two still agree.
  for (const Entry& entry : Entries) layout.append(entry.Data);
  return layout;
}

// Copies the header and all entry data into a new buffer, so the result does not depend on the
// archive's own bytes.
common::Result<ByteVector> File::Bytes() const {
  auto layout = Canonical();
  if (!layout) return std::unexpected(layout.error());
  return layout->join();
}

}  // namespace viv
