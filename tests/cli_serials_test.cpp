/*
 * Checks the serials command from end to end: it scans folders of cars, prints them as a table or
 * JSON, and warns about serials, car IDs and names that several cars share. The tests write small
 * archives into a temporary folder, run the real program and compare its output, mostly in full.
 * Helpers split the table into lines and folders and pick out or remove colour codes, so order and
 * highlighting can be checked apart from the layout. Later tests cover refused arguments,
 * unreadable cars, odd characters and the default folders used when no DIR is given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/path_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::FedataFields;
using testing_support::makeFedata;
using testing_support::nativePath;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::writeCarArchive;
using testing_support::writeText;

// The class bytes as the record stores them. The numbers run against the sort order: B (3) is
// listed before AAA (0). A car written without a class appears as AAA.
constexpr std::uint8_t kAAA = 0, kAA = 1, kA = 2, kB = 3;

// A folder name below the scanned root and the record to put there. Fields that a test leaves out
// keep the fixture's defaults.
struct Car {
  std::string folder;
  FedataFields fields;
};

// Gives each car an archive with a filler model and one English record. Those two entry names
// appear in the "available:" list of an expected error, so adding an entry here changes that
// message.
void writeCars(const fs::path& root, const std::vector<Car>& cars) {
  for (const Car& car : cars) {
    // The name goes through toPath because one test uses a folder name with a byte that is not
    // valid UTF-8.
    writeCarArchive(root / common::toPath(car.folder),
                    {{"car.fce", "model"}, {"fedata.eng", makeFedata(car.fields)}});
  }
}

// Splits at newlines without keeping them. "a\nb\n" and "a\nb" both give two lines, and empty text
// gives none; blank lines in between are kept, so an unexpected one is counted.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  // Keeps a last line that has no newline. After a final newline start equals the size, and no
  // empty line is added.
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// The first word of every line below the header: the FOLDER column.
std::vector<std::string> listedFolders(const std::string& table) {
  std::vector<std::string> folders;
  const std::vector<std::string> all = lines(table);
  // Starts at 1 to skip the header; empty output gives an empty list. Cutting at the first blank
  // works as long as folder names hold none, so keep blanks out of the names used with this
  // helper.
  for (std::size_t i = 1; i < all.size(); ++i)
    folders.push_back(all[i].substr(0, all[i].find(' ')));
  return folders;
}

// White text on a red background in terminal escape codes. The program must write the two codes in
// this order, as highlights searches for them as one string.
constexpr std::string_view kHighlightStart = "\x1b[41m\x1b[37m";
// Resets the terminal's colours and closes a highlighted cell.
constexpr std::string_view kHighlightEnd = "\x1b[0m";

// The text with every "ESC [ digits m" sequence taken out.
std::string withoutColour(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i + 2;
    // For "\x1b[41m" at 0, end moves from 2 past the two digits to 4, finds the m, and i jumps to
    // 5. Near the end of the text compare sees fewer than two characters and does not match.
    if (text.compare(i, 2, "\x1b[") == 0) {
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      // At least one digit and a closing m are required. Anything else, such as "\x1b[2J", is
      // copied character by character, so a stray code stays visible in the comparison.
      if (end > i + 2 && end < text.size() && text[end] == 'm') {
        i = end + 1;
        continue;
      }
    }
    plain.push_back(text[i++]);
  }
  return plain;
}

// The highlighted texts of one line, in order.
std::vector<std::string> highlights(const std::string& line) {
  std::vector<std::string> texts;
  // Each round moves start past the opening code, takes the text up to the reset, and searches on
  // from there. Neighbouring cells therefore come out as separate entries.
  for (auto start = line.find(kHighlightStart); start != std::string::npos;
       start = line.find(kHighlightStart, start)) {
    start += kHighlightStart.size();
    const auto end = line.find(kHighlightEnd, start);
    // A highlight without its reset is dropped, so the caller's comparison comes up one entry
    // short.
    if (end == std::string::npos) break;
    texts.push_back(line.substr(start, end - start));
    start = end;
  }
  return texts;
}

std::string usage() {
  return "usage: trakker serials [-json] [-lang EXT] [-sort COLUMN] [-check] [-check-off] "
         "[-color MODE] [DIR]";
}

// The root is repeated as the command was given it, so callers must pass the same spelling: an
// absolute path, or "./DATA/CARS" for a default folder.
std::string noCarsMessage(const std::string& root) {
  return "carviv: no car.viv found in " + root +
         " or its subfolders; point DIR at the folder holding car00, car01, ...";
}

TEST(Serials, PrintsOneRightAlignedTableRowPerCar) {
  TempDir dir;
  writeCars(dir.path(), {
                            {"car00",
                             {.carId = "ZR1",
                              .serial = 7,
                              .carClass = kB,
                              .price = 125000,
                              .manufacturer = "Chevrolet",
                              .carName = "Corvette"}},
                            {"car01",
                             {.carId = "F50",
                              .serial = 120,
                              .carClass = kAAA,
                              .flags = 0x11,      // bonus, police
                              .roofFlags = 0x40,  // not upgradable
                              .price = -1,
                              .manufacturer = "Ferrari",
                              .carName = "F50 GT"}},
                            {"car02",
                             {.carId = "NSX",
                              .serial = 33,
                              .carClass = kAA,
                              .flags = 0xA0,
                              .manufacturer = "Acura",
                              .carName = "NSX"}},
                        });

  // With no -sort the rows go by serial (7, 33, 120), which differs from the folder order here, so
  // car02 comes before car01. Flags 0xA0 give "no (ferrari)", which is wider than its heading and
  // stretches the POLICE column for all rows. Rows with nothing under DUPLICATES end without
  // trailing blanks.
  const auto result = runTrakker({"serials", dir.path().string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      "FOLDER  CAR_ID  SERIAL  CLASS  POLICE        BONUS  UPGRADABLE   PRICE  MAKER      NAME "
      "     DUPLICATES\n"
      "car00   ZR1          7  B      no            no     yes         125000  Chevrolet  "
      "Corvette\n"
      "car02   NSX         33  AA     no (ferrari)  no     yes              0  Acura      NSX\n"
      "car01   F50        120  AAA    yes           yes    no              -1  Ferrari    F50 "
      "GT\n");
}

TEST(Serials, SortsByTheChosenColumn) {
  TempDir dir;
  writeCars(
      dir.path(),
      {
          {"car01", {.carId = "C1", .serial = 4, .carClass = kA, .price = 300, .carName = "bravo"}},
          {"car02",
           {.carId = "C2", .serial = 3, .carClass = kAAA, .price = -50, .carName = "Alpha"}},
          {"car03", {.carId = "C3", .serial = 2, .carClass = kB, .price = 100, .carName = "alpha"}},
          {"car04", {.carId = "C4", .serial = 1, .carClass = kB, .price = 200, .carName = "ALPHA"}},
      });
  using Folders = std::vector<std::string>;
  // The serials run against the folder numbers, so the default order is the folder order reversed.
  // Prices compare as signed numbers, which puts -50 first, and the column name is taken without
  // regard to case or blanks around it. In the name case alpha, Alpha and ALPHA count as equal.
  const std::vector<std::pair<std::vector<std::string>, Folders>> cases = {
      {{}, {"car04", "car03", "car02", "car01"}},
      // name, then class rank (B before AAA), then folder
      {{"-sort", "name"}, {"car03", "car04", "car02", "car01"}},
      {{"-sort", " PRICE "}, {"car02", "car03", "car04", "car01"}},
      {{"-sort=folder"}, {"car01", "car02", "car03", "car04"}},
  };
  for (const auto& [flags, expected] : cases) {
    // The names differ by case alone, so the check would warn about some of them; it is switched
    // off because only the order matters here.
    std::vector<std::string> args = {"serials", "-check-off"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(dir.path().string());
    const auto result = runTrakker(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(listedFolders(result.out), expected) << testing::PrintToString(flags);
  }
}

TEST(Serials, WarnsAboutDuplicatesInAFixedOrder) {
  TempDir dir;
  writeCars(dir.path(),
            {
                {"car01", {.carId = "AB", .serial = 100, .carClass = kA, .carName = "Alpha"}},
                {"car02", {.carId = "ZZ", .serial = 100, .carClass = kA, .carName = "Beta"}},
                {"car03", {.carId = "CC", .serial = 12, .carClass = kA, .carName = "Viper "}},
                {"car04", {.carId = "zz", .serial = 20, .carClass = kAAA, .carName = "Astra"}},
                {"car05", {.carId = "EE", .serial = 0, .carClass = kAAA, .carName = "Delta"}},
                {"car06", {.carId = " ab", .serial = 30, .carClass = kB, .carName = "Gamma"}},
                {"car07", {.carId = "DD", .serial = 12, .carClass = kA, .carName = "Pontiac"}},
                {"car08", {.carId = "GG", .serial = 40, .carClass = kB, .carName = "viper"}},
                {"car09", {.carId = "FF", .serial = 0, .carClass = kB, .carName = "Epsilon"}},
                {"car10", {.carId = "HH", .serial = 50, .carClass = kAAA, .carName = "ASTRA"}},
                {"car11", {.carId = "II", .serial = 60, .carClass = kA, .carName = "viper"}},
            });

  // The cars are made so that groups overlap: car03 shares its serial with car07 and its name with
  // car11. Keys ignore case and outer blanks, so " ab" matches "AB". A shared name counts within
  // one class: car08 is a viper of class B and stays out of the class A group.
  const auto result = runTrakker({"serials", "-json", dir.path().string()});
  EXPECT_EQ(result.status, 0);
  // Serial groups by number (not as text), serial 0 rows in list order, car ID
  // and name groups by their key; folders sorted within a group; the car ID and
  // name quoted from the group's first row in the list, as stored.
  EXPECT_EQ(result.err,
            "warning: serial 0 is used by car05, car09\n"
            "warning: serial 12 is used by car03, car07\n"
            "warning: serial 100 is used by car01, car02\n"
            "warning: car09 has serial 0\n"
            "warning: car05 has serial 0\n"
            "warning: car01, car06 share the car ID \" ab\"\n"
            "warning: car02, car04 share the car ID \"zz\"\n"
            "warning: car04, car10 share the name \"Astra\" (class AAA)\n"
            "warning: car03, car11 share the name \"Viper \" (class A)\n");

  const auto list = nlohmann::json::parse(result.out);
  std::vector<std::pair<std::string, std::vector<std::string>>> marks;
  for (const auto& car : list) {
    // The default "(absent)" tells a missing key from an empty list. A car without duplicates must
    // not have the key.
    marks.emplace_back(car.at("folder"),
                       car.value("duplicates", std::vector<std::string>{"(absent)"}));
  }
  // The list order shows the tie-breaks. For serial 0, class B (car09) comes before AAA (car05)
  // although Delta sorts before Epsilon. For serial 12 the classes are equal, so Pontiac (car07)
  // comes before Viper (car03).
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"car09", {"serial"}},
      {"car05", {"serial"}},
      {"car07", {"serial"}},
      {"car03", {"serial", "name"}},
      {"car04", {"car_id", "name"}},
      {"car06", {"car_id"}},
      {"car08", {"(absent)"}},
      {"car10", {"name"}},
      {"car11", {"name"}},
      {"car01", {"serial", "car_id"}},
      {"car02", {"serial", "car_id"}},
  };
  // Compares order and marks together. Within one car the marks keep the order serial, car_id,
  // name, whatever order the warnings have.
  EXPECT_EQ(marks, expected);
}

TEST(Serials, LoneSerialZeroIsWarnedAndDuplicatesShowInTheTable) {
  TempDir dir;
  writeCars(dir.path(), {
                            {"car05", {.carId = "Z", .serial = 0, .carName = "Zero"}},
                            {"car07", {.carId = "A", .serial = 12, .carName = "Same"}},
                            {"car03", {.carId = "B", .serial = 12, .carName = "Other"}},
                            {"car09", {.carId = "C", .serial = 13, .carName = "same"}},
                        });
  const auto result = runTrakker({"serials", dir.path().string()});
  EXPECT_EQ(result.status, 0);
  // Serial 0 is warned about even when a single car has it, but that is no duplicate, so car05 has
  // no mark in the table. The missing classes count as AAA, which puts Same and same in one name
  // group.
  EXPECT_EQ(result.err,
            "warning: serial 12 is used by car03, car07\n"
            "warning: car05 has serial 0\n"
            "warning: car07, car09 share the name \"Same\" (class AAA)\n");
  // The widest mark, "serial,name", has 11 characters against the 10 of DUPLICATES, so the heading
  // is padded by one blank. The rows are not padded at their end.
  EXPECT_EQ(
      result.out,
      "FOLDER  CAR_ID  SERIAL  CLASS  POLICE  BONUS  UPGRADABLE  PRICE  MAKER  NAME   "
      "DUPLICATES \n"
      "car05   Z            0  AAA    no      no     yes             0         Zero\n"
      "car03   B           12  AAA    no      no     yes             0         Other  serial\n"
      "car07   A           12  AAA    no      no     yes             0         Same   "
      "serial,name\n"
      "car09   C           13  AAA    no      no     yes             0         same   name\n");
}

TEST(Serials, CheckingOffDropsWarningsMarksAndTheDuplicatesColumn) {
  TempDir dir;
  writeCars(dir.path(), {
                            {"car07", {.carId = "VIP", .serial = 12, .carName = "Viper"}},
                            {"car03", {.carId = "vip", .serial = 12, .carName = "viper"}},
                        });
  // The two cars share serial, car ID and name, so any check still running would show. Rows with
  // equal serials keep the order by folder here, as their names differ by case alone.
  const std::string table =
      "FOLDER  CAR_ID  SERIAL  CLASS  POLICE  BONUS  UPGRADABLE  PRICE  MAKER  NAME \n"
      "car03   vip         12  AAA    no      no     yes             0         viper\n"
      "car07   VIP         12  AAA    no      no     yes             0         Viper\n";
  // Three ways to switch the check off. In the last one -check-off wins over the -check before it.
  for (const auto& flags :
       {std::vector<std::string>{"-check-off"}, {"-check=false"}, {"-check", "-check-off"}}) {
    // Colour is forced on to prove that without the check no cell is highlighted: the output must
    // equal the plain table exactly.
    std::vector<std::string> args = {"serials", "-color", "always"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(dir.path().string());
    const auto result = runTrakker(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "") << testing::PrintToString(flags);
    EXPECT_EQ(result.out, table) << testing::PrintToString(flags);

    // Added after DIR, so this also relies on flags being accepted behind the folder.
    args.push_back("-json");
    const auto json = runTrakker(args);
    EXPECT_EQ(json.err, "");
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list.size(), 2u);
    for (const auto& car : list) EXPECT_FALSE(car.contains("duplicates")) << car.dump();
  }
}

TEST(Serials, JsonListsEveryCarAndMarksOnlyDuplicatedOnes) {
  TempDir dir;
  writeCars(dir.path(), {
                            {"car00",
                             {.carId = "A",
                              .serial = 12,
                              .carClass = kB,
                              .flags = 0x10,
                              .price = 9000,
                              .manufacturer = "Dodge",
                              .carName = "Viper",
                              .priceText = "$9,000"}},
                            {"car01", {.carId = "B", .serial = 12, .carName = "Mamba"}},
                            {"car02", {.carId = "C", .serial = 13, .carName = "Cobra"}},
                        });
  const auto result = runTrakker({"serials", "-json", "-color", "always", dir.path().string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "warning: serial 12 is used by car00, car01\n");
  // JSON must stay free of colour codes even when colour is demanded, or no parser could read it.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  // Parsing would accept any spacing, so the indentation and the final newline are checked on the
  // raw text.
  ASSERT_TRUE(result.out.starts_with("[\n  {\n    \"folder\": \"car00\",\n")) << result.out;
  ASSERT_TRUE(result.out.ends_with("  }\n]\n")) << result.out;

  const auto list = nlohmann::json::parse(result.out);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 3u);
  // The default json type sorts its keys by name and would lose the order in which they were
  // written. ordered_json keeps it, which the comparison of keys below needs.
  const auto first = nlohmann::ordered_json::parse(result.out).at(0);
  std::vector<std::string> keys;
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"folder", "viv", "entry", "car_id", "serial", "name",
                                            "manufacturer", "class", "class_raw", "police",
                                            "police_flag", "bonus", "upgradable", "dlc", "roof",
                                            "price", "price_text", "duplicates"}));
  // The path is built with the platform's own separators, as the program is expected to print it.
  EXPECT_EQ(list[0].at("viv"), (dir.path() / "car00" / "car.viv").string());
  EXPECT_EQ(list[0].at("entry"), "fedata.eng");
  EXPECT_EQ(list[0].at("class"), "B");
  EXPECT_EQ(list[0].at("police"), "yes");
  EXPECT_EQ(list[0].at("price"), 9000);
  // The price text is a field of its own in the record, not the number 9000 put into words, and
  // both must come through unchanged.
  EXPECT_EQ(list[0].at("price_text"), "$9,000");
  EXPECT_EQ(list[0].at("duplicates"), nlohmann::json::array({"serial"}));
  EXPECT_EQ(list[1].at("folder"), "car01");
  EXPECT_EQ(list[1].at("duplicates"), nlohmann::json::array({"serial"}));
  EXPECT_EQ(list[2].at("folder"), "car02");
  // The key is missing for a car that shares nothing, so readers cannot count on finding it.
  EXPECT_FALSE(list[2].contains("duplicates"));
}

TEST(Serials, ColourHighlightsExactlyTheFlaggedCells) {
  TempDir dir;
  writeCars(dir.path(), {
                            {"car03",
                             {.carId = "AB",
                              .serial = 12,
                              .carClass = kA,
                              .manufacturer = "Dodge",
                              .carName = "Viper"}},
                            {"car07",
                             {.carId = "XY",
                              .serial = 12,
                              .carClass = kA,
                              .manufacturer = "Dodge",
                              .carName = "Mamba"}},
                            {"car05",
                             {.carId = "ab",
                              .serial = 30,
                              .carClass = kA,
                              .manufacturer = "Dodge",
                              .carName = "viper"}},
                        });
  // Run without -color while the output is captured and not sent to a terminal, so no codes may
  // appear. The later runs are compared with this one.
  const auto plain = runTrakker({"serials", dir.path().string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);

  const auto never = runTrakker({"serials", "-color", "never", dir.path().string()});
  EXPECT_EQ(never.out, plain.out);
  EXPECT_EQ(never.err, plain.err);

  // The mode is accepted with capitals and with blanks around it.
  const auto always = runTrakker({"serials", "-color", " Always ", dir.path().string()});
  ASSERT_EQ(always.status, 0) << always.err;
  EXPECT_EQ(always.err, plain.err);
  // The codes take no room: without them the table is the plain one.
  EXPECT_EQ(withoutColour(always.out), plain.out);
  const std::vector<std::string> colouredLines = lines(always.out);
  // A header and three cars. The lines below index up to 3, so a shorter table must end the test
  // here.
  ASSERT_EQ(colouredLines.size(), 4u);
  EXPECT_EQ(highlights(colouredLines[0]), std::vector<std::string>{});
  EXPECT_TRUE(colouredLines[1].starts_with("car07 "));
  // Car07 comes first because serial and class are equal and Mamba sorts before Viper. It shares
  // the serial alone. All three cars have the maker Dodge, yet no maker is highlighted, since
  // makers are not checked for duplicates.
  EXPECT_EQ(highlights(colouredLines[1]), std::vector<std::string>{"12"});
  EXPECT_TRUE(colouredLines[2].starts_with("car03 "));
  EXPECT_EQ(highlights(colouredLines[2]), (std::vector<std::string>{"AB", "12", "Viper"}));
  EXPECT_TRUE(colouredLines[3].starts_with("car05 "));
  // Car05 shares its ID and name with car03 in other letter case. Its cells keep their own
  // spelling, and its serial 30 stays plain.
  EXPECT_EQ(highlights(colouredLines[3]), (std::vector<std::string>{"ab", "viper"}));
  // The right-aligned serial: fill, then the codes around the number.
  EXPECT_NE(colouredLines[2].find("      \x1b[41m\x1b[37m12\x1b[0m  A "), std::string::npos)
      << colouredLines[2];
}

TEST(Serials, RefusesBadCommandLinesBeforeScanning) {
  TempDir dir;
  // Both cars have serial 1, so a scan that got as far as its warnings would print one and break
  // the exact comparison of the error output.
  writeCars(dir.path(), {
                            {"car00", {.carId = "A", .serial = 1}},
                            {"car01", {.carId = "B", .serial = 1}},
                        });
  const std::string cars = dir.path().string();
  const std::string missing = dir / "missing";
  // The cases also fix which complaint comes first. Two folders give the usage even when -lang and
  // -color are wrong as well. The folder "missing" does not exist, so getting the flag's message
  // instead of one about the folder proves that flags are checked first. A refused colour is
  // quoted as typed, blanks included.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"serials", cars, cars}, usage()},
      {{"serials", "-lang", "all", "-color", "bad", cars, "extra"}, usage()},
      {{"serials", "-lang", "ALL", missing},
       "-lang all is only supported by fedata show and fedata set; serials reads one "
       "localization per car"},
      {{"serials", "-color", "sometimes", missing},
       "unknown -color value \"sometimes\" (use auto, always or never)"},
      {{"serials", "-color", " Sometimes ", missing},
       "unknown -color value \" Sometimes \" (use auto, always or never)"},
      // The sort fails after the scan but before any warning is printed.
      {{"serials", "-sort", "maker", cars},
       "carviv: unknown sort column \"maker\" (use folder, car_id, serial, class, police, bonus, "
       "upgradable, price, manufacturer, name)"},
  };
  for (const auto& [args, message] : cases) {
    const auto result = runTrakker(args);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "") << testing::PrintToString(args);
    // Comparing the whole error output shows that the message is the only line, with no warning
    // before it.
    EXPECT_EQ(result.err, "error: " + message + "\n") << testing::PrintToString(args);
  }
}

TEST(Serials, ReadsTheChosenLanguageAndWarnsOfEachCarWithoutIt) {
  TempDir dir;
  writeCarArchive(dir.path() / "car00",
                  {{"fedata.eng", makeFedata({.carId = "A", .serial = 1, .carName = "Car"})},
                   {"fedata.ger", makeFedata({.carId = "A", .serial = 1, .carName = "Wagen"})}});
  const auto german = runTrakker({"serials", "-lang", "ger", dir.path().string()});
  EXPECT_EQ(german.status, 0) << german.err;
  // Wagen is in the German record alone; the English one says Car. The name ends the row because
  // nothing stands under DUPLICATES.
  EXPECT_TRUE(german.out.ends_with("  Wagen\n")) << german.out;

  // Written with car02 first, while the warnings are expected in folder order, so the order cannot
  // come from the order of creation.
  writeCars(dir.path(),
            {{"car02", {.carId = "C", .serial = 3}}, {"car01", {.carId = "B", .serial = 2}}});
  const auto missing = runTrakker({"serials", "-lang", "ger", dir.path().string()});
  // The same command succeeded before these two cars were added. One missing language is enough to
  // fail it, although car00 is still listed.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(listedFolders(missing.out), std::vector<std::string>{"car00"});
  const std::string notFound = ": entry \"fedata.ger\" not found (available: car.fce, fedata.eng)";
  EXPECT_EQ(missing.err, "warning: car01: " + dir / "car01/car.viv" + notFound + "\n" +
                             "warning: car02: " + dir / "car02/car.viv" + notFound + "\n" +
                             "error: 2 cars could not be read\n");
}

// Each car that cannot be read is one warning naming its folder; the others
// are listed, as a table or as JSON, and the command still fails.
TEST(Serials, ABrokenCarIsWarnedAboutWhileTheOthersAreListed) {
  // A valid record starts with byte 4; changing it to 5 spoils the record and leaves the archive
  // around it intact.
  std::string badMagic = makeFedata({});
  badMagic[0] = 5;
  // Each case fails at a later step or in another way: the archive itself, the first byte of the
  // record, its size, and an archive without any record. The third record consists of bytes of
  // value 4, so it passes the check of the first byte and fails by its length of 100.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"junk", ": viv: file of 4 bytes is too small for a header"},
      {testing_support::makeArchive({{"fedata.eng", badMagic}}),
       ": entry fedata.eng: fedata: bad magic 0x05, expected 0x04 (ZELK)"},
      {testing_support::makeArchive({{"fedata.eng", std::string(100, '\4')}}),
       ": entry fedata.eng: fedata: file of 100 bytes is too small (need at least 960)"},
      {testing_support::makeArchive({{"car.fce", "x"}, {"carp.txt", "y"}}),
       ": no fedata entry found (available: car.fce, carp.txt)"},
  };
  for (const auto& [archive, message] : cases) {
    SCOPED_TRACE(message);
    // A new folder for each case, so no broken archive is left over from the one before.
    TempDir dir;
    writeCars(dir.path(), {{"car00", {.carId = "A", .serial = 1, .carName = "One"}},
                           {"car02", {.carId = "B", .serial = 2, .carName = "Two"}}});
    // The broken car lies between two good ones, which shows that the scan goes on after it.
    fs::create_directories(dir.path() / "car01");
    writeText(dir.path() / "car01" / "car.viv", archive);
    const std::string warning = "warning: car01: " + dir / "car01/car.viv" + message + "\n";

    const auto table = runTrakker({"serials", dir.path().string()});
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(listedFolders(table.out), (std::vector<std::string>{"car00", "car02"}));
    EXPECT_EQ(table.err, warning + "error: 1 car could not be read\n");

    const auto json = runTrakker({"serials", "-json", dir.path().string()});
    EXPECT_EQ(json.status, 1);
    // Warnings go to the error output in both forms, so the JSON on standard output stays readable
    // for a parser even when the command fails.
    EXPECT_EQ(json.err, warning + "error: 1 car could not be read\n");
    const auto document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document.size(), 2u);
    EXPECT_EQ(document[0]["folder"], "car00");
    EXPECT_EQ(document[1]["folder"], "car02");
  }
}

TEST(Serials, NoReadableCarListsNothingAndFails) {
  TempDir dir;
  // Created in reverse order, because the warnings must come out sorted by folder.
  fs::create_directories(dir.path() / "car03");
  fs::create_directories(dir.path() / "car01");
  writeText(dir.path() / "car03" / "car.viv", "junk");
  // Four bytes are refused for their length, so this file gets the same message as "junk" whatever
  // its letters are.
  writeText(dir.path() / "car01" / "car.viv", "BIGF");
  const auto table = runTrakker({"serials", dir.path().string()});
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(lines(table.out).size(), 1u) << table.out;  // the header alone
  EXPECT_EQ(table.err, "warning: car01: " + dir / "car01/car.viv" +
                           ": viv: file of 4 bytes is too small for a header\n" +
                           "warning: car03: " + dir / "car03/car.viv" +
                           ": viv: file of 4 bytes is too small for a header\n" +
                           "error: 2 cars could not be read\n");
  const auto json = runTrakker({"serials", "-json", dir.path().string()});
  EXPECT_EQ(json.status, 1);
  // Still a valid JSON document, an empty array, so a script can parse the output of a failed run.
  EXPECT_EQ(json.out, "[]\n");
}

TEST(Serials, RefusesFoldersWithoutCars) {
  TempDir dir;
  // A car folder exists but holds no car.viv. That counts as no car at all, not as a car that
  // could not be read.
  fs::create_directories(dir.path() / "empty" / "car00");
  const auto empty = runTrakker({"serials", dir / "empty"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "error: " + noCarsMessage(dir / "empty") + "\n");

  // DIR may also name a plain file, which gets a message of its own and not the one about missing
  // cars.
  writeText(dir.path() / "file", "x");
  const auto file = runTrakker({"serials", dir / "file"});
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "error: carviv: " + dir / "file" + " is not a directory\n");
}

TEST(Serials, ShowsControlCharactersAsBlanks) {
  TempDir dir;
#ifdef _WIN32
  // Windows names are UTF-16 text and cannot hold the byte 0xFF; the folder
  // gets the character it is shown as instead.
  const std::string oddFolder = "car\uFFFD";
#else
  const std::string oddFolder = "car\xff";
#endif
  // The record holds a tab, 0x7F, an escape, 0x85 and a carriage return. Printed raw they could
  // move the cursor or clear the screen; each must become one blank. What follows the escape,
  // "[2J", is ordinary text and stays.
  writeCars(dir.path(), {{oddFolder,
                          {.carId = "A\tB",
                           .serial = 1,
                           .manufacturer = "Ma\x7fker",
                           .carName = "Bad\x1b[2JCar\tX\x85Y\rZ"}}});
  const auto result = runTrakker({"serials", "-check-off", dir.path().string()});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> table = lines(result.out);
  // A header and one row: no control character may break the row in two.
  ASSERT_EQ(table.size(), 2u);
  // The folder's odd byte appears as U+FFFD. Its three bytes and "car" make six, the width of
  // FOLDER, so just the two blanks between columns follow.
  EXPECT_EQ(
      table[1],
      "car\uFFFD  A B          1  AAA    no      no     yes             0  Ma ker  Bad [2JCar "
      "X Y Z");
}

TEST(Serials, DefaultFoldersAreRelativeToTheWorkingDirectory) {
  {
    TempDir cwd;
    // No DIR is given, so the working directory passed to the run decides where the default
    // folders are looked for.
    const auto none = runTrakker({"serials"}, {}, cwd.path());
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    // Both places are named with "./" in front, in the order in which they are tried.
    EXPECT_EQ(none.err, "error: no car folder found; looked for ./DATA/CARS, ./SAVEDATA/CARS\n");
  }
  {
    // Only SAVEDATA holds cars; a file named DATA/CARS is no folder and is skipped.
    TempDir cwd;
    writeCars(cwd.path() / "SAVEDATA" / "CARS", {{"car40", {.carId = "S", .serial = 40}}});
    const auto saved = runTrakker({"serials", "-check-off"}, {}, cwd.path());
    EXPECT_EQ(saved.status, 0) << saved.err;
    // The absent DATA/CARS draws no warning, as one of the two folders is enough.
    EXPECT_EQ(saved.err, "");
    EXPECT_EQ(listedFolders(saved.out), std::vector<std::string>{"car40"});

    fs::create_directories(cwd.path() / "DATA");
    writeText(cwd.path() / "DATA" / "CARS", "not a folder");
    const auto skipped = runTrakker({"serials", "-check-off"}, {}, cwd.path());
    EXPECT_EQ(skipped.err, "");
    // The earlier run serves as the expected result: the file must change nothing in the list.
    EXPECT_EQ(skipped.out, saved.out);
  }
  {
    // Cars of both folders are listed together in one order.
    TempDir cwd;
    // The serials are 9 and 2 here and 5 in the other folder, so one common order (2, 5, 9) puts
    // car40 between the two cars of DATA. Listing folder by folder would give car01, car00, car40.
    writeCars(cwd.path() / "DATA" / "CARS",
              {{"car00", {.carId = "D0", .serial = 9, .carName = "Nine"}},
               {"car01", {.carId = "D1", .serial = 2, .carName = "Two"}}});
    writeCars(cwd.path() / "SAVEDATA" / "CARS",
              {{"car40", {.carId = "S", .serial = 5, .carName = "Five"}}});
    const auto both = runTrakker({"serials"}, {}, cwd.path());
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.err, "");
    EXPECT_EQ(listedFolders(both.out), (std::vector<std::string>{"car01", "car40", "car00"}));
  }
}

TEST(Serials, AFailingDefaultFolderIsAWarningWhileTheOtherHasCars) {
  TempDir cwd;
  writeCars(cwd.path() / "DATA" / "CARS",
            {{"car00", {.carId = "D0", .serial = 9, .carName = "Nine"}},
             {"car01", {.carId = "D1", .serial = 2, .carName = "Two"}}});
  // A car folder without its archive; an empty SAVEDATA/CARS is skipped silently.
  fs::create_directories(cwd.path() / "SAVEDATA" / "CARS" / "car40");
  const auto listed = runTrakker({"serials"}, {}, cwd.path());
  // A default folder that fails as a whole does not fail the command while the other one lists its
  // cars. A single broken car does, as the next step shows.
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "warning: " + noCarsMessage("./SAVEDATA/CARS") + "\n");
  EXPECT_EQ(listedFolders(listed.out), (std::vector<std::string>{"car01", "car00"}));

  // A broken car of one folder is warned about by its folder; the other cars
  // are listed and the command fails.
  writeText(cwd.path() / "DATA" / "CARS" / "car01" / "car.viv", "junk");
  const auto broken = runTrakker({"serials"}, {}, cwd.path());
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(listedFolders(broken.out), std::vector<std::string>{"car00"});
  // Built with nativePath because the separators differ between platforms. The path of the car has
  // no "./", unlike the folder in the message about missing cars.
  const std::string reason =
      nativePath("DATA/CARS/car01/car.viv") + ": viv: file of 4 bytes is too small for a header";
  // The broken car of DATA comes before the warning about SAVEDATA, and the closing count covers
  // the car alone, not the failed folder.
  EXPECT_EQ(broken.err, "warning: car01: " + reason + "\n" +
                            "warning: " + noCarsMessage("./SAVEDATA/CARS") + "\n" +
                            "error: 1 car could not be read\n");

  // With both folders failing, each is warned about and the first error ends the command.
  fs::remove_all(cwd.path() / "DATA" / "CARS");
  // An empty car folder makes DATA/CARS fail in the same way as SAVEDATA/CARS, instead of being
  // skipped as an absent folder would be.
  fs::create_directories(cwd.path() / "DATA" / "CARS" / "car00");
  const auto failed = runTrakker({"serials"}, {}, cwd.path());
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  // The message for DATA/CARS comes twice, first as a warning and then as the final error, because
  // it was the first of the two folders to fail.
  EXPECT_EQ(failed.err, "warning: " + noCarsMessage("./DATA/CARS") + "\n" +
                            "warning: " + noCarsMessage("./SAVEDATA/CARS") + "\n" +
                            "error: " + noCarsMessage("./DATA/CARS") + "\n");
}

}  // namespace
