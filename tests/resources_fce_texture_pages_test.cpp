// The images of a model's texture pages among the extracted entries of its
// archive: which entry names which page, and the path to it from the model's
// project folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/fce_texture_pages.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using namespace testing_support;
using Pages = std::map<std::uint32_t, std::string>;

struct Entry {
  std::string name;
  std::string file;
  std::string data;
};

Pages pagesOf(const std::string& model, const std::vector<Entry>& entries) {
  std::vector<resources::extractedEntry> extracted;
  for (const Entry& entry : entries) {
    // The view looks into the caller's entries, so they are taken by reference and must live until
    // the lookup below is done.
    extracted.push_back({.name = entry.name,
                         .file = entry.file,
                         .data = common::asBytes(std::string_view(entry.data))});
  }
  return resources::fceTexturePages(model, extracted);
}

TEST(FCETexturePages, EachPageIsTheEntryNamedAfterTheModelAndThePage) {
  const std::string image = tgaFile(1, 1, filler(4));
  // One image named skin: its extracted file is 000_skin.tga in a folder named after the
  // container. It serves as page 0 when no TGA entry names a page, and only for a container that
  // shares the model's name.
  const std::string skin = shpi({{"skin", 0}}, {fshBlock(0x7D, 0, 1, 1, filler(4))});
  const struct {
    std::string name;
    std::string model;
    std::vector<Entry> entries;
    Pages pages;
  } cases[] = {
      {"pages of two digits, any letter case",
       "car.fce",
       {{"car00.tga", "car00.tga", image},
        {"CAR12.TGA", "CAR12.TGA", image},
        {"car0.tga", "car0.tga", image},
        {"car100.tga", "car100.tga", image},
        {"carxx.tga", "carxx.tga", image}},
       {{0, "../car00.tga"}, {12, "../CAR12.TGA"}}},
      {"the extracted file, not the entry name",
       "car.fce",
       {{"car00.tga", "car00 (2).tga", image}},
       {{0, "../car00 (2).tga"}}},
      {"the first of two entries of one page",
       "car.fce",
       {{"car00.tga", "car00.tga", image}, {"CAR00.TGA", "CAR00_1.TGA", image}},
       {{0, "../car00.tga"}}},
      {"another model's own pages",
       "car1.fce",
       {{"car00.tga", "car00.tga", image}, {"car100.tga", "car100.tga", image}},
       {{0, "../car100.tga"}}},
      {"a model in a folder",
       "sub/dash.fce",
       {{"dash03.tga", "dash03.tga", image}},
       {{3, "../dash03.tga"}}},
      {"a TGA skin before a container's",
       "car.fce",
       {{"car.fsh", "car.fsh", skin}, {"car00.tga", "car00.tga", image}},
       {{0, "../car00.tga"}}},
      {"the only image of the model's container",
       "car.fce",
       {{"car.fsh", "car.fsh", skin}},
       {{0, "../car.fsh/000_skin.tga"}}},
      {"the only image of another container names nothing",
       "car.fce",
       {{"dash.fsh", "dash.fsh", skin}},
       {}},
      {"a container that does not read names nothing",
       "car.fce",
       {{"car.fsh", "car.fsh", "SHPI junk"}},
       {}},
  };
  // The whole map is compared, so a page found too many fails a case just as a missing one does. A
  // container that cannot be read must end in an empty map, not in an error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pagesOf(c.model, c.entries), c.pages);
  }
}

}  // namespace
