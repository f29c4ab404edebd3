// Extraction then packing of any archive Read accepts: the manifest survives
// its JSON form, every entry gets a distinct plain file name, and the former
// layout rebuilt from the manifest and the entries is the input byte for byte.
#include <algorithm>
#include <map>
#include <set>

#include "common/utf8.hpp"
#include "fuzz/fuzz_target.hpp"
#include "viv/folder_form.hpp"
#include "viv/viv.hpp"

namespace {

// Entries and gaps are compared in order and by count, so a dropped, added or reordered one makes
// the manifests differ. Gap bytes are compared by content, not by where they are held.
bool sameManifest(const viv::vivManifest& a, const viv::vivManifest& b) {
  const auto sameEntry = [](const auto& x, const auto& y) {
    return x.name() == y.name() && x.File == y.File && x.Offset == y.Offset && x.Size == y.Size;
  };
  const auto sameGap = [](const auto& x, const auto& y) {
    return x.Offset == y.Offset && std::ranges::equal(x.Data, y.Data);
  };
  return a.Version == b.Version && std::ranges::equal(a.Entries, b.Entries, sameEntry) &&
         std::ranges::equal(a.Gaps, b.Gaps, sameGap);
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const auto archive = viv::Read(input);
  if (!archive) return;

  viv::vivManifest manifest = viv::newVivManifest(input, *archive);
  // The manifest's own name is entered as used before any entry is named, because the checks below
  // demand that no entry's file takes it.
  std::map<std::string, int> used = {{".trakker.json", 1}};
  std::set<std::string> files;
  for (std::size_t i = 0; i < archive->Entries.size(); ++i) {
    const std::string file = viv::uniqueName(used, viv::safeName(archive->Entries[i].Name));
    fuzz::require(!file.empty() && file != "." && file != ".." &&
                      file.find('/') == std::string::npos && file.find('\\') == std::string::npos,
                  "an entry's file is a plain name inside the folder");
    // Names are compared in lower case, so "A.tga" and "a.tga" count as one file, as they would on
    // a file system that ignores case. The insert reports false for a name already seen.
    fuzz::require(
        files.insert(common::toLower(file)).second && common::toLower(file) != ".trakker.json",
        "no two entries share a file, none takes the manifest's");
    // The index is shared with the archive, so this relies on newVivManifest making one entry per
    // archive entry, in the same order.
    manifest.Entries[i].File = file;
  }

  const std::string json = viv::vivManifestJSON(manifest);
  const auto read = viv::parseVivManifest(common::asBytes(json));
  fuzz::require(read.has_value(), "the manifest reads back");
  fuzz::require(sameManifest(manifest, *read), "the manifest keeps every name, file and gap");

  // The layout is rebuilt from the manifest that went through JSON, not from the one in memory, so
  // a loss in the text form would show here too.
  const auto layout = viv::restoreVivLayout(*read, *archive);
  fuzz::require(layout.has_value(), "an unchanged archive keeps its layout");
  fuzz::require(layout->size() == size && layout->holds(0, input),
                "the restored archive is the input byte for byte");
}
