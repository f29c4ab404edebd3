// The extraction manifest ".trakker.json": the archive's entries with the
// files that hold them, and every byte that belongs to no entry.
#include <algorithm>
#include <unordered_set>

#include "common/json_members.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "viv/folder_form.hpp"

namespace viv {

namespace json = common::json;

namespace {

// Names that Windows gives to devices in every folder, with or without an
// extension.
bool windowsDeviceName(std::string_view file) {
  // The stem ends at the first dot, so "NUL.tar.gz" gives "nul"; without a dot, npos makes substr
  // take the whole name.
  const std::string stem = common::asciiLower(file.substr(0, file.find('.')));
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  if (std::ranges::find(kDevices, stem) != std::end(kDevices)) return true;
  // The length test comes first and keeps stem[3] in range. "com1" to "com9" match, while "com0"
  // and "com10" do not.
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// A plain name of a file right inside the folder.
bool plainLocalName(std::string_view file) {
  if (file.empty() || file == "." || file == ".." || file.find_first_of("/\\") != file.npos) {
    return false;
  }
#ifdef _WIN32
  // On Windows a colon would name a drive or an alternate stream instead of a plain file.
  if (file.find(':') != file.npos || windowsDeviceName(file)) return false;
#else
  (void)windowsDeviceName;
#endif
  return true;
}

// Records the bytes from "from" up to but not including "to". The caller must keep from <= to <=
// data.size(), or the length wraps around or the subspan leaves the data. The bytes are copied, so
// the manifest does not depend on data staying alive.
void addGap(vivManifest& manifest, common::ByteSpan data, std::uint64_t from, std::uint64_t to) {
  const common::ByteSpan bytes =
      data.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  manifest.Gaps.push_back(
      {static_cast<std::int64_t>(from), common::SharedBytes::own({bytes.begin(), bytes.end()})});
}

// The fields are read in a row and the reader's error is checked once at the end, so a partly read
// entry is never returned.
common::Result<vivManifestEntry> readEntry(const json::Json& object) {
  if (!object.is_object()) return common::fail("an entry must be an object");
  vivManifestEntry entry;
  json::Reader reader;
  reader.read(entry.Name, json::textMember(object, "name"));
  // An absent or null raw_name leaves RawName unset, and name() then falls back to Name.
  if (const json::Json* raw = json::member(object, "raw_name"); raw != nullptr && !raw->is_null()) {
    common::ByteVector bytes;
    reader.read(bytes, json::bytesMember(object, "raw_name"));
    entry.RawName = std::string(common::asText(bytes));
  }
  reader.read(entry.File, json::textMember(object, "file"));
  reader.read(entry.Offset, json::integerMember(object, "offset"));
  reader.read(entry.Size, json::integerMember(object, "size"));
  if (reader.error()) return std::unexpected(*reader.error());
  return entry;
}

common::Result<vivGap> readGap(const json::Json& object) {
  if (!object.is_object()) return common::fail("a gap must be an object");
  vivGap gap;
  json::Reader reader;
  reader.read(gap.Offset, json::integerMember(object, "offset"));
  common::ByteVector bytes;
  reader.read(bytes, json::bytesMember(object, "data"));
  if (reader.error()) return std::unexpected(*reader.error());
  gap.Data = common::SharedBytes::own(std::move(bytes));
  return gap;
}

}  // namespace

// File is left empty in each entry; the caller must fill it in before packing, since
// checkVivManifest refuses an empty file name.
vivManifest newVivManifest(common::ByteSpan data, const File& archive) {
  vivManifest manifest;
  manifest.Version = 1;
  // The offsets as stored: the archive keeps only where its data starts.
  const auto directory = ReadDirectory(data, data.size());
  for (std::size_t i = 0; i < archive.Entries.size(); ++i) {
    const Entry& entry = archive.Entries[i];
    vivManifestEntry recorded;
    recorded.Name = entry.Name;
    // The exact bytes are kept beside Name, so that restoreVivLayout can still match the entry by
    // its true name.
    if (!common::isValidUtf8(entry.Name)) recorded.RawName = entry.Name;
    // An unreadable directory, or one with fewer entries than the archive, gives offset 0.
    recorded.Offset = directory && i < directory->size() ? (*directory)[i].Offset : 0;
    recorded.Size = static_cast<std::int64_t>(entry.Data.size());
    manifest.Entries.push_back(std::move(recorded));
  }

  // A copy is sorted, because manifest.Entries must stay in archive order: restoreVivLayout pairs
  // the two lists by index.
  std::vector<vivManifestEntry> byOffset = manifest.Entries;
  std::stable_sort(byOffset.begin(), byOffset.end(),
                   [](const auto& a, const auto& b) { return a.Offset < b.Offset; });
  // The end of the bytes covered so far; what lies between it and the next entry's offset is a
  // gap.
  std::uint64_t position = 0;
  for (const vivManifestEntry& entry : byOffset) {
    const auto offset = static_cast<std::uint64_t>(entry.Offset);
    if (position < offset) addGap(manifest, data, position, offset);
    // The maximum keeps overlapping entries from moving position back. With 30 bytes and entries
    // at 16 (size 10) and 20 (size 2), position goes to 26 and stays there, so the gaps are 0 to
    // 16 and 26 to 30.
    position = std::max(position, offset + static_cast<std::uint64_t>(entry.Size));
  }
  if (position < data.size()) addGap(manifest, data, position, data.size());
  return manifest;
}

std::string vivManifestJSON(const vivManifest& manifest) {
  common::JsonWriter writer;
  writer.beginObject();
  writer.key("version");
  writer.number(manifest.Version);
  writer.key("entries");
  writer.beginArray();
  for (const vivManifestEntry& entry : manifest.Entries) {
    writer.beginObject();
    writer.key("name");
    writer.string(entry.Name);
    // Written only for names that are not valid UTF-8, so readEntry has to treat the key as
    // optional.
    if (entry.RawName) {
      writer.key("raw_name");
      writer.bytes(common::asBytes(*entry.RawName));
    }
    writer.key("file");
    writer.string(entry.File);
    writer.key("offset");
    writer.number(entry.Offset);
    writer.key("size");
    writer.number(entry.Size);
    writer.endObject();
  }
  writer.endArray();
  writer.key("gaps");
  if (manifest.Gaps.empty()) {
    writer.null();
  } else {
    writer.beginArray();
    for (const vivGap& gap : manifest.Gaps) {
      writer.beginObject();
      writer.key("offset");
      writer.number(gap.Offset);
      writer.key("data");
      writer.bytes(gap.Data.span());
      writer.endObject();
    }
    writer.endArray();
  }
  writer.endObject();
  return writer.finish();
}

common::Status checkVivManifest(const vivManifest& manifest) {
  if (manifest.Version != 1) {
    return common::failf("unsupported manifest version {}", manifest.Version);
  }
  std::unordered_set<std::string> files;
  for (const vivManifestEntry& entry : manifest.Entries) {
    // Names are compared in lower case, since "Car.tga" and "car.tga" would be the same file on a
    // file system that ignores case.
    std::string lower = common::toLower(entry.File);
    // The order matters: lower is moved into the set only by the last test, after its comparison
    // with the manifest's name. The insert reports false for a name already there.
    if (!plainLocalName(entry.File) || lower == kVivManifestName ||
        !files.insert(std::move(lower)).second) {
      return common::failf("invalid or duplicate entry file {}", common::quote(entry.File));
    }
  }
  return {};
}

// Checks only the shape of the JSON; an unsupported version or a bad file name still parses, so
// checkVivManifest must run before the files are used.
common::Result<vivManifest> parseVivManifest(common::ByteSpan text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(document.error());
  if (!document->is_object()) return common::fail("the manifest must be a JSON object");
  vivManifest manifest;
  json::Reader reader;
  reader.read(manifest.Version, json::integerMember(*document, "version"));
  reader.read(manifest.Entries,
              json::listMember<vivManifestEntry>(*document, "entries", readEntry));
  reader.read(manifest.Gaps, json::listMember<vivGap>(*document, "gaps", readGap));
  if (reader.error()) return std::unexpected(*reader.error());
  return manifest;
}

}  // namespace viv
