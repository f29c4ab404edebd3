#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "carviv/carviv.hpp"

namespace {

// Each entry's data is its own name, so a test can tell which entry came back.
viv::File archiveOf(const std::vector<std::string>& names) {
  viv::File archive;
  for (const std::string& name : names) {
    archive.Entries.push_back(
        {name, common::SharedBytes::own(common::ByteVector(name.begin(), name.end()))});
  }
  return archive;
}

struct FedataCase {
  std::vector<std::string> names;
  std::string entry;
  std::string lang;
  std::string expected;  // the chosen entry's name, or the error text
  bool fails = false;
};

TEST(FindFedata, ChoosesByEntryLanguageOrPreference) {
  const std::vector<FedataCase> cases = {
      // Preference order of the languages beats archive order.
      {{"fedata.ger", "fedata.eng"}, "", "", "fedata.eng"},
      {{"fedata.ita", "sub\\fedata.bri", "fedata.swe"}, "", "", "sub\\fedata.bri"},
      // A whole-name match anywhere beats a base-name match earlier in the archive.
      {{"sub/fedata.eng", "FEDATA.ENG"}, "", "", "FEDATA.ENG"},
      {{"car.fce", "data/fedata.eng"}, "", "", "data/fedata.eng"},
      // No known language: the first entry whose base name starts with "fedata.".
      {{"car.fce", "FEDATA.XYZ"}, "", "", "FEDATA.XYZ"},
      {{"myfedata.eng", "x/Fedata.abc", "fedata.q"}, "", "", "x/Fedata.abc"},
      {{}, "", "", "no fedata entry found (available: none)", true},
      {{"myfedata.eng", "car.fce"},
       "",
       "",
       "no fedata entry found (available: myfedata.eng, car.fce)",
       true},
      // Language: one leading dot dropped, lower-cased, base names allowed.
      {{"fedata.ger", "fedata.eng"}, "", "GER", "fedata.ger"},
      {{"fedata.ger", "fedata.eng"}, "", ".ger", "fedata.ger"},
      {{"car.fce", "data/FEDATA.FRE"}, "", "fre", "data/FEDATA.FRE"},
      {{"fedata.ger", "fedata.eng"},
       "",
       "jpn",
       "entry \"fedata.jpn\" not found (available: fedata.ger, fedata.eng)",
       true},
      {{"fedata.ger"},
       "",
       "..ger",
       "entry \"fedata..ger\" not found (available: fedata.ger)",
       true},
      // Entry name: whole names only, and it wins over the language.
      {{"fedata.ger", "fedata.eng"}, "FEDATA.GER", "eng", "fedata.ger"},
      {{"data/fedata.eng"},
       "fedata.eng",
       "",
       "entry \"fedata.eng\" not found (available: data/fedata.eng)",
       true},
      {{"fedata.eng"}, "a\"b", "eng", "entry \"a\\\"b\" not found (available: fedata.eng)", true},
  };
  for (const FedataCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names) + " entry=" + c.entry + " lang=" + c.lang);
    const viv::File archive = archiveOf(c.names);
    const auto found = carviv::FindFedata(archive, c.entry, c.lang);
    if (c.fails) {
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error().message, c.expected);
    } else {
      ASSERT_TRUE(found.has_value()) << found.error().message;
      EXPECT_EQ(found->name, c.expected);
      EXPECT_EQ(common::asText(found->data.span()), c.expected);
    }
  }
}

TEST(FindFedata, SharesTheEntryBytesRatherThanCopying) {
  const viv::File archive = archiveOf({"car.fce", "fedata.eng"});
  const auto found = carviv::FindFedata(archive, "", "");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->data.data(), archive.Entries[1].Data.data());
  EXPECT_EQ(found->data.size(), archive.Entries[1].Data.size());
}

TEST(FindFedataLanguages, ListsStoredNamesInLanguageOrder) {
  EXPECT_TRUE(carviv::FindFedataLanguages(archiveOf({"FEDATA.XYZ", "car.fce"})).empty());
  EXPECT_TRUE(carviv::FindFedataLanguages(archiveOf({})).empty());
  const std::vector<std::string> expected = {"x/fedata.eng", "FEDATA.GER", "fedata.swe"};
  EXPECT_EQ(carviv::FindFedataLanguages(archiveOf(
                {"fedata.swe", "x/fedata.eng", "FEDATA.GER", "fedata.ger", "fedata.jpn"})),
            expected);
}

TEST(FindEntry, PrefersWholeNamesThenBaseNames) {
  const viv::File archive =
      archiveOf({"sub/fedata.eng", "a/b/car.fce", "FEDATA.ENG", "tex\\x.tga"});
  EXPECT_EQ(carviv::findEntry(archive, "fedata.eng"), std::optional<std::size_t>(2));
  EXPECT_EQ(carviv::findEntry(archive, "CAR.FCE"), std::optional<std::size_t>(1));
  EXPECT_EQ(carviv::findEntry(archive, "X.TGA"), std::optional<std::size_t>(3));
  EXPECT_EQ(carviv::findEntry(archive, "A/B/CAR.FCE"), std::optional<std::size_t>(1));
  // Only the part after the last separator is a base name.
  EXPECT_EQ(carviv::findEntry(archive, "b/car.fce"), std::nullopt);
  EXPECT_EQ(carviv::findEntry(archive, "car"), std::nullopt);
  EXPECT_EQ(carviv::findEntry(archiveOf({}), "car.fce"), std::nullopt);
}

TEST(EntryNames, ListAndBaseName) {
  EXPECT_EQ(carviv::entryList(archiveOf({})), "none");
  EXPECT_EQ(carviv::entryList(archiveOf({"car.fce"})), "car.fce");
  EXPECT_EQ(carviv::entryList(archiveOf({"car.fce", "a/fedata.eng", ""})),
            "car.fce, a/fedata.eng, ");
  // An empty first name still gets its separator.
  EXPECT_EQ(carviv::entryList(archiveOf({"", "car.fce"})), ", car.fce");

  EXPECT_EQ(carviv::baseName("fedata.eng"), "fedata.eng");
  EXPECT_EQ(carviv::baseName("a/b\\fedata.eng"), "fedata.eng");
  EXPECT_EQ(carviv::baseName("a\\b/fedata.eng"), "fedata.eng");
  EXPECT_EQ(carviv::baseName("dir/"), "");
  EXPECT_EQ(carviv::baseName(""), "");
}

}  // namespace
