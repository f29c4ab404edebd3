// The images of a model's texture pages among extracted entries: any bytes,
// read as an archive or else made the body of texture entries of every name
// the pages look for, give only pages of two digits at most, each with a path
// that leads from the model's project folder to an extracted entry's file or
// into its project folder.
#include <string>
#include <vector>

#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce_texture_pages.hpp"
#include "viv/viv.hpp"

namespace {

std::vector<resources::extractedEntry> entriesOf(const viv::File& archive, common::ByteSpan input) {
  std::vector<resources::extractedEntry> entries;
  if (!archive.Entries.empty()) {
    for (const viv::Entry& entry : archive.Entries) {
      entries.push_back({.name = entry.Name, .file = entry.Name, .data = entry.Data.span()});
    }
    return entries;
  }
  for (const char* name : {"car.fsh", "car.qfs", "other.fsh", "car00.tga", "CAR07.TGA"}) {
    entries.push_back({.name = name, .file = name, .data = input});
  }
  return entries;
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  const viv::File archive = viv::Read(input).value_or(viv::File{});
  const std::vector<resources::extractedEntry> entries = entriesOf(archive, input);
  for (const char* model : {"car.fce", "hel.fce", "sub/CAR.FCE"}) {
    for (const auto& [page, path] : resources::fceTexturePages(model, entries)) {
      fuzz::require(page <= 99, "a page named by a file has two digits at most");
      bool leads = false;
      for (const resources::extractedEntry& entry : entries) {
        const std::string file = "../" + std::string(entry.file);
        leads = leads || path == file || path.starts_with(file + "/");
      }
      fuzz::require(leads, "a page's path leads to an extracted entry");
    }
  }
}
