/*
 * Runs carviv's folder scan over small car trees built in a temporary folder. The helpers turn a
 * record into fedata bytes, wrap these in an archive and write it into a car folder; the tests
 * then compare what Scan, carDirectories and carVivPath report with the tree. A root that cannot
 * be used makes the whole call fail, while a single broken car ends up in Failures beside the cars
 * that were read. The path helpers are tested on plain strings, without touching the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "carviv/carviv.hpp"
#include "carviv/paths.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::makeArchive;
using testing_support::nativePath;
using testing_support::TempDir;
using testing_support::writeText;

using Record = testing_support::FedataFields;

std::string recordBytes(const Record& record) {
  return testing_support::makeFedata(record);
}

// The record sits behind an unrelated entry, so a scan has to find it by name and cannot just take
// the first entry.
std::string carArchive(const Record& record, const std::string& entry = "fedata.eng") {
  return makeArchive({{"car.fce", "model"}, {entry, recordBytes(record)}});
}

// The archive is written as given, valid or not, so tests can pass junk for broken cars. Calling
// it again for the same folder adds a file, or replaces the one of that name.
void writeCar(const fs::path& folder, const std::string& archive,
              const std::string& fileName = "car.viv") {
  fs::create_directories(folder);
  writeText(folder / fileName, archive);
}

// Forward slashes on every system let the expected lists be written once.
std::vector<std::string> relativeTo(const fs::path& base, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths)
    out.push_back(fs::path(path).lexically_relative(base).generic_string());
  return out;
}

// The values are chosen so that a mixed-up or truncated field shows: a negative price, a byte
// outside ASCII, and flag bytes with several bits set.
TEST(Scan, FillsEveryFieldFromTheRecord) {
  TempDir dir;
  const Record record{
      .carId = "VIP",
      .serial = 4711,
      .carClass = 2,
      .flags = 0x11,
      .roofFlags = 0x01 | 0x04 | 0x40,
      .price = -125000,
      .manufacturer = "M\xE9rcedes",
      .carName = "Viper GTS",
      .priceText = "$125,000",
  };
  writeCar(dir.path() / "car07", carArchive(record, "FEDATA.ENG"));

  const auto cars = carviv::Scan(dir.path().string(), "");
  ASSERT_TRUE(cars.has_value()) << cars.error().message;
  EXPECT_TRUE(cars->Failures.empty());
  ASSERT_EQ(cars->Cars.size(), 1u);
  const carviv::Info& car = cars->Cars.front();
  EXPECT_EQ(car.Folder, "car07");
  EXPECT_EQ(car.Viv, dir / "car07/car.viv");
  // The entry keeps the spelling stored in the archive, although it was found without regard to
  // case.
  EXPECT_EQ(car.Entry, "FEDATA.ENG");
  EXPECT_EQ(car.CarID, "VIP");
  EXPECT_EQ(car.Serial, 4711);
  EXPECT_EQ(car.Name, "Viper GTS");
  // The record's single byte E9 comes back as the character U+00E9, so text is converted on
  // reading and not passed through.
  EXPECT_EQ(car.Manufacturer, "M\u00E9rcedes");
  EXPECT_EQ(car.Class, "A");
  EXPECT_EQ(car.ClassRaw, 2);
  EXPECT_EQ(car.Police, "yes");
  // Of the flags 0x11 only 0x10 is reported here.
  EXPECT_EQ(car.PoliceFlag, 0x10);
  EXPECT_TRUE(car.Bonus);
  EXPECT_FALSE(car.Upgradable);
  EXPECT_TRUE(car.DLC);
  EXPECT_EQ(car.Roof, "convertible");
  EXPECT_EQ(car.Price, -125000);
  EXPECT_EQ(car.PriceText, "$125,000");
  EXPECT_TRUE(car.Duplicates.empty());
}

TEST(Scan, ReadsTheRequestedLanguage) {
  TempDir dir;
  // German is stored first, so getting English for an empty language proves a preference and not
  // the order of the archive.
  const std::string archive = makeArchive({{"fedata.ger", recordBytes({.carName = "Wagen"})},
                                           {"fedata.eng", recordBytes({.carName = "Car"})}});
  writeCar(dir.path() / "car00", archive);

  const auto english = carviv::Scan(dir.path().string(), "");
  ASSERT_TRUE(english.has_value()) << english.error().message;
  EXPECT_EQ(english->Cars.front().Entry, "fedata.eng");
  EXPECT_EQ(english->Cars.front().Name, "Car");

  // The leading dot and the upper case are both dropped, so ".GER" selects fedata.ger.
  const auto german = carviv::Scan(dir.path().string(), ".GER");
  ASSERT_TRUE(german.has_value()) << german.error().message;
  EXPECT_EQ(german->Cars.front().Entry, "fedata.ger");
  EXPECT_EQ(german->Cars.front().Name, "Wagen");
}

// Folder names are ordered without regard to case: CAR01, car02, car05, Car10. Plain byte order
// would put Car10 before car02, because upper-case letters come first.
TEST(CarDirectories, FindsArchivesOneLevelDownOrderedByFolderName) {
  TempDir dir;
  const fs::path root = dir.path() / "car05";
  const std::string archive = carArchive({});
  writeCar(root, archive);  // the root's own car sorts by the root's name
  writeCar(root / "Car10", archive);
  writeCar(root / "car02", archive);
  // The archive's name matches in any case too, and the path returned keeps the spelling on disk.
  writeCar(root / "CAR01", archive, "CAR.VIV");
  fs::create_directories(root / "car03" / "car.viv");  // a folder, not an archive
  writeCar(root / "car04" / "x", archive);             // two levels down
  writeCar(root / "car06", archive, "car.viv.bak");
  writeText(root / "car07", archive);  // a file, not a folder
  fs::create_directories(root / "car08");

  const auto paths = carviv::carDirectories(root.string());
  ASSERT_TRUE(paths.has_value()) << paths.error().message;
  const std::vector<std::string> expected = {"CAR01/CAR.VIV", "car02/car.viv", "car.viv",
                                             "Car10/car.viv"};
  // The root's own archive is plain "car.viv" here and stands third, where the name car05 belongs.
  EXPECT_EQ(relativeTo(root, *paths), expected);

  // Scan must keep the order of carDirectories and name the root's own car after the root folder.
  const auto cars = carviv::Scan(root.string(), "");
  ASSERT_TRUE(cars.has_value()) << cars.error().message;
  std::vector<std::string> folders;
  for (const carviv::Info& car : cars->Cars) folders.push_back(car.Folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"CAR01", "car02", "car05", "Car10"}));
}

// The content "x" is no valid archive, which does not matter here: carVivPath chooses by name and
// leaves the content unread.
TEST(CarDirectories, PicksTheFirstArchiveNameInByteOrder) {
  TempDir dir;
  writeCar(dir.path(), "x", "car.viv");
#ifndef _WIN32  // names that differ only in case are one file on Windows
  writeCar(dir.path(), "x", "CAR.VIV");
  writeCar(dir.path(), "x", "Car.Viv");
  // Upper-case letters have the lower byte values, so CAR.VIV comes before Car.Viv, and that
  // before car.viv.
  EXPECT_EQ(carviv::carVivPath(dir.path().string()).value(), dir / "CAR.VIV");
#else
  EXPECT_EQ(carviv::carVivPath(dir.path().string()).value(), dir / "car.viv");
#endif
  std::filesystem::create_directories(dir.path() / "empty");
  // A folder without an archive is a success holding no path; value() unwraps the result, and the
  // optional inside it is empty.
  EXPECT_EQ(carviv::carVivPath(dir / "empty").value(), std::nullopt);
  // A folder that cannot be listed is an error, not a folder without a car.
  EXPECT_EQ(carviv::carVivPath(dir / "missing").error().message,
            "open " + dir / "missing" + ": no such file or directory");
  EXPECT_EQ(carviv::carVivPath(dir / "CAR.VIV").error().message,
            "open " + dir / "CAR.VIV" + ": not a directory");
}

TEST(CarDirectories, JoinsPathsCleanly) {
  TempDir dir;
  writeCar(dir.path() / "car00", carArchive({}));
  // The extra "/./" must leave no trace in the paths returned.
  const auto paths = carviv::carDirectories(dir.path().string() + "/./");
  ASSERT_TRUE(paths.has_value()) << paths.error().message;
  EXPECT_EQ(*paths, std::vector<std::string>{dir / "car00/car.viv"});
}

// Joining also cleans the result. In "a/../.." the first ".." cancels "a" and the second stays,
// which gives "../b"; under "/" there is nothing above, so "/.." gives "/b". An empty part adds no
// separator.
TEST(Paths, JoinCleanAndFolderName) {
  const std::vector<std::pair<std::string, std::string>> joins = {
      {"cars", "car00"},    {"./DATA/CARS", "car00"},
      {"cars/", "car.viv"}, {"/", "car.viv"},
      {"a/../..", "b"},     {"/..", "b"},
      {"", "car.viv"},      {"cars", ""},
  };
  // Each result belongs to the pair at the same index in joins, so the two lists must grow
  // together.
  const std::vector<std::string> joined = {
      "cars/car00", "DATA/CARS/car00", "cars/car.viv", "/car.viv", "../b", "/b", "car.viv", "cars"};
  for (std::size_t i = 0; i < joins.size(); ++i) {
    EXPECT_EQ(carviv::joinPath(joins[i].first, joins[i].second), nativePath(joined[i]))
        << joins[i].first << " + " << joins[i].second;
  }
  EXPECT_EQ(carviv::cleanPath(""), ".");
  EXPECT_EQ(carviv::cleanPath("./"), ".");
  EXPECT_EQ(carviv::cleanPath("a//b/./c/.."), nativePath("a/b"));

  // The folder name is the last part of the path without its file name: "." when there is no
  // folder, and the root itself for a file directly under it.
  EXPECT_EQ(carviv::folderName("cars/car00/car.viv"), "car00");
  EXPECT_EQ(carviv::folderName("car.viv"), ".");
  EXPECT_EQ(carviv::folderName("/car.viv"), nativePath("/"));
  EXPECT_EQ(carviv::folderName("cars//car00//car.viv"), "car00");
}

// Every broken car is reported by its folder with the reason; the cars around
// it are still read.
TEST(Scan, ReportsEachBrokenCarAndReadsTheOthers) {
  TempDir dir;
  const std::string good = carArchive({.serial = 1});
  std::string badMagic = recordBytes({});
  // The first byte of a valid record is 4; changing it alone leaves the size right, so the magic
  // check is what fails.
  badMagic[0] = 5;
  struct Case {
    // Also names the case's own root folder, which keeps the trees apart.
    std::string name;
    std::string archive;
    std::string reason;  // behind the archive's path
  };
  // The cases fail at successive stages: the archive's header, the search for an entry, then the
  // record's magic and size. The short record is 959 bytes of value 4, so its first byte is right
  // and it lacks just one byte of the 960 needed.
  const std::vector<Case> cases = {
      {"junk", "junk", ": viv: file of 4 bytes is too small for a header"},
      {"empty", "", ": viv: file of 0 bytes is too small for a header"},
      {"nofedata", makeArchive({{"car.fce", "x"}, {"carp.txt", "y"}}),
       ": no fedata entry found (available: car.fce, carp.txt)"},
      {"badrecord", makeArchive({{"fedata.eng", badMagic}}),
       ": entry fedata.eng: fedata: bad magic 0x05, expected 0x04 (ZELK)"},
      {"shortrecord", makeArchive({{"x/FeData.eng", std::string(959, '\4')}}),
       ": entry x/FeData.eng: fedata: file of 959 bytes is too small (need at least 960)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir.path() / c.name;
    writeCar(root / "car00", good);
    // The broken car sorts between two good ones, so a scan that stopped at the first failure
    // would lose car02.
    writeCar(root / "Car01", c.archive);
    writeCar(root / "car02", good);
    const auto scanned = carviv::Scan(root.string(), "");
    ASSERT_TRUE(scanned.has_value()) << scanned.error().message;
    std::vector<std::string> folders;
    for (const carviv::Info& car : scanned->Cars) folders.push_back(car.Folder);
    EXPECT_EQ(folders, (std::vector<std::string>{"car00", "car02"}));
    ASSERT_EQ(scanned->Failures.size(), 1u);
    EXPECT_EQ(scanned->Failures[0].Folder, "Car01");
    EXPECT_EQ(scanned->Failures[0].Reason.message, dir / (c.name + "/Car01/car.viv") + c.reason);
  }

  // Broken cars only: nothing read, each failure in the order of the folders.
  const fs::path broken = dir.path() / "broken";
  writeCar(broken / "car09", "BIGF");
  writeCar(broken / "CAR03", "junk");
  // The call still succeeds when no car could be read, since archives were found; only a root
  // without any archive is an error.
  const auto none = carviv::Scan(broken.string(), "");
  ASSERT_TRUE(none.has_value()) << none.error().message;
  EXPECT_TRUE(none->Cars.empty());
  ASSERT_EQ(none->Failures.size(), 2u);
  EXPECT_EQ(none->Failures[0].Folder, "CAR03");
  EXPECT_EQ(none->Failures[1].Folder, "car09");
  EXPECT_EQ(none->Failures[1].Reason.message,
            dir / "broken/car09/car.viv" + ": viv: file of 4 bytes is too small for a header");

#ifndef _WIN32  // symbolic links need administrator rights or developer mode on Windows
  const fs::path dangling = dir.path() / "dangling";
  fs::create_directories(dangling / "car00");
  // The link's name is listed in the folder but its target does not exist. That counts as a broken
  // car, not as a folder without one.
  fs::create_symlink(dangling / "nowhere", dangling / "car00" / "car.viv");
  const auto linked = carviv::Scan(dangling.string(), "");
  ASSERT_TRUE(linked.has_value()) << linked.error().message;
  ASSERT_EQ(linked->Failures.size(), 1u);
  EXPECT_EQ(linked->Failures[0].Reason.message,
            "open " + dir / "dangling/car00/car.viv" + ": no such file or directory");
#endif
}

// A requested language that is absent is a failure of that car, with no fall back to the English
// entry it does have.
TEST(Scan, MissingLanguageNamesTheArchive) {
  TempDir dir;
  writeCar(dir.path() / "car00", carArchive({}));
  const auto cars = carviv::Scan(dir.path().string(), "ger");
  ASSERT_TRUE(cars.has_value()) << cars.error().message;
  ASSERT_EQ(cars->Failures.size(), 1u);
  EXPECT_EQ(
      cars->Failures[0].Reason.message,
      dir / "car00/car.viv" + ": entry \"fedata.ger\" not found (available: car.fce, fedata.eng)");
}

TEST(Scan, RefusesRootsWithoutCars) {
  TempDir dir;
  const std::string missing = dir / "missing";
  const auto noRoot = carviv::Scan(missing, "");
  ASSERT_FALSE(noRoot.has_value());
  EXPECT_EQ(noRoot.error().message, "stat " + missing + ": no such file or directory");

  const std::string file = dir / "car.viv";
  // Even a valid archive is refused as a root, since a scan starts from a folder.
  writeText(file, carArchive({}));
  const auto fileRoot = carviv::Scan(file, "");
  ASSERT_FALSE(fileRoot.has_value());
  EXPECT_EQ(fileRoot.error().message, "carviv: " + file + " is not a directory");

  const std::string bare = dir / "bare";
  // The subfolder exists but holds no archive, so the error is about missing cars and not about an
  // empty root.
  fs::create_directories(fs::path(bare) / "car00" / "x");
  const auto noCars = carviv::Scan(bare, "");
  ASSERT_FALSE(noCars.has_value());
  EXPECT_EQ(noCars.error().message,
            "carviv: no car.viv found in " + bare +
                " or its subfolders; point DIR at the folder holding car00, car01, ...");

  // Scan checks the root first and reports "stat"; carDirectories called directly fails on listing
  // it and reports "open".
  const auto unlisted = carviv::carDirectories(missing);
  ASSERT_FALSE(unlisted.has_value());
  EXPECT_EQ(unlisted.error().message, "open " + missing + ": no such file or directory");
}

}  // namespace
