/*
 * Tests what happens to car records after the scan: sorting by a column, marking duplicates and
 * writing JSON. The records are built in memory, so no files are involved. Most sort tests compare
 * only the folder names, which serve as labels for the resulting order. Ties matter as much as the
 * main column, since they decide whether a list comes out the same each time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carviv/carviv.hpp"

namespace {

using carviv::Info;

// Codes from 4 up share one fixed text whatever their value, so a test that looks at that text
// should pass 7.
Info car(std::string folder, std::uint16_t serial = 0, std::uint8_t classRaw = 0,
         std::string name = "") {
  static const char* const classNames[] = {"AAA", "AA", "A", "B"};
  Info info;
  info.Folder = std::move(folder);
  info.Serial = serial;
  info.ClassRaw = classRaw;
  info.Class = classRaw < 4 ? classNames[classRaw] : "unknown (0x07)";
  info.Name = std::move(name);
  return info;
}

std::vector<std::string> folders(const std::vector<Info>& cars) {
  std::vector<std::string> out;
  for (const Info& info : cars) out.push_back(info.Folder);
  return out;
}

// SortBy sorts in place; taking the cars by value leaves the caller's list as it was, ready for
// the next column.
std::vector<std::string> sortedFolders(std::vector<Info> cars, std::string_view column) {
  const auto sorted = carviv::SortBy(cars, column);
  EXPECT_TRUE(sorted.has_value()) << sorted.error().message;
  return folders(cars);
}

using Folders = std::vector<std::string>;

// c0 leads by its serial 4 although its class ranks low. Among the serials 5, class code 3 (c2)
// comes first and code 0 (c1) last. The five cars of code 2 go by name without case: Alpha, beta,
// the two Vipers, x. The Vipers tie, and the folder puts CAR8 before car9.
TEST(SortBy, SerialThenClassRankThenNameThenFolder) {
  const std::vector<Info> cars = {
      car("c1", 5, 0, "x"),       car("c2", 5, 3, "x"),     car("c3", 5, 2, "x"),
      car("c4", 5, 2, "beta"),    car("c5", 5, 2, "Alpha"), car("car9", 5, 2, "Viper"),
      car("CAR8", 5, 2, "viper"), car("c0", 4, 0, "zz"),
  };
  EXPECT_EQ(sortedFolders(cars, "serial"),
            (Folders{"c0", "c2", "c5", "c4", "CAR8", "car9", "c3", "c1"}));
  // Blanks around the column name and its case make no difference.
  EXPECT_EQ(sortedFolders(cars, " Serial "), sortedFolders(cars, "serial"));
  EXPECT_EQ(sortedFolders(cars, "\tSERIAL\n"), sortedFolders(cars, "serial"));
}

// Cars b, d and e share the name "a" once case is ignored. Their class codes 7, 0 and 3 rank 4, 3
// and 0, so by name they come out as e, d, b.
TEST(SortBy, ClassAndNameOrders) {
  const std::vector<Info> cars = {
      car("a", 1, 0, "b"), car("b", 2, 7, "a"), car("c", 3, 3, "z"),
      car("d", 4, 0, "A"), car("e", 5, 3, "a"), car("f", 6, 2, "m"),
  };
  // Class rank, then name, then folder; the unknown code last.
  EXPECT_EQ(sortedFolders(cars, "class"), (Folders{"e", "c", "f", "d", "a", "b"}));
  // Name, then class rank (B before AAA before unknown), then folder.
  EXPECT_EQ(sortedFolders(cars, "name"), (Folders{"e", "d", "b", "a", "f", "c"}));
}

TEST(SortBy, OtherColumns) {
  // The cars differ only in folder at first. Values set for one column stay for the later ones, so
  // each sort must look at its own column.
  std::vector<Info> cars = {car("p"), car("q"), car("r"), car("s")};
  cars[0].Price = 100;
  cars[1].Price = -5;
  cars[2].Price = 0;
  // The smallest 32-bit value, written as a difference because 2147483648 itself does not fit in
  // an int. Comparing prices by subtraction would overflow here.
  cars[3].Price = -2147483647 - 1;
  EXPECT_EQ(sortedFolders(cars, "price"), (Folders{"s", "q", "r", "p"}));

  cars[0].PoliceFlag = 0xA0;
  cars[1].PoliceFlag = 0x20;
  cars[2].PoliceFlag = 0x10;
  cars[3].PoliceFlag = 0x00;
  EXPECT_EQ(sortedFolders(cars, "police"), (Folders{"s", "r", "q", "p"}));

  // False sorts before true, and the cars within each half stay in folder order.
  cars[0].Bonus = false;
  cars[1].Bonus = true;
  cars[2].Bonus = false;
  cars[3].Bonus = true;
  EXPECT_EQ(sortedFolders(cars, "bonus"), (Folders{"p", "r", "q", "s"}));

  cars[0].Upgradable = true;
  cars[1].Upgradable = false;
  cars[2].Upgradable = true;
  cars[3].Upgradable = false;
  EXPECT_EQ(sortedFolders(cars, "upgradable"), (Folders{"q", "s", "p", "r"}));

  // Lower-cased, then byte order: "z" before "é", whatever the locale says.
  cars[0].Manufacturer = "\u00C9mile";
  cars[1].Manufacturer = "zeta";
  cars[2].Manufacturer = "Alpha";
  cars[3].Manufacturer = "ALPHA";
  // r and s are equal once lower-cased, so the folder decides between them.
  EXPECT_EQ(sortedFolders(cars, "manufacturer"), (Folders{"r", "s", "q", "p"}));

  // An empty ID sorts first, and "ab" comes before "AC" because case is ignored.
  cars[0].CarID = "ab";
  cars[1].CarID = "AC";
  cars[2].CarID = "Z";
  cars[3].CarID = "";
  EXPECT_EQ(sortedFolders(cars, "car_id"), (Folders{"s", "p", "q", "r"}));

  // Lower-casing must reach beyond ASCII: in raw UTF-8 bytes the capital É sorts before é, which
  // would put É1 ahead of é0.
  const std::vector<Info> named = {car("\u00C91"), car("\u00E90"), car("Z"), car("a")};
  EXPECT_EQ(sortedFolders(named, "folder"), (Folders{"a", "Z", "\u00E90", "\u00C91"}));
}

TEST(SortBy, RefusesUnknownColumnsAndLeavesTheList) {
  // The list is out of order by both folder and serial, so an accidental sort would show.
  std::vector<Info> cars = {car("b", 2), car("a", 1)};
  const auto sorted = carviv::SortBy(cars, "maker");
  ASSERT_FALSE(sorted.has_value());
  EXPECT_EQ(sorted.error().message,
            "carviv: unknown sort column \"maker\" (use folder, car_id, serial, class, police, "
            "bonus, upgradable, price, manufacturer, name)");
  EXPECT_EQ(folders(cars), (Folders{"b", "a"}));

  // The message quotes the name after trimming and lower-casing.
  const auto trimmed = carviv::SortBy(cars, " Maker\t");
  ASSERT_FALSE(trimmed.has_value());
  EXPECT_TRUE(trimmed.error().message.starts_with("carviv: unknown sort column \"maker\" (use "));
  EXPECT_FALSE(carviv::SortBy(cars, "").has_value());
}

TEST(SortColumns, NamesInDisplayOrder) {
  EXPECT_EQ(carviv::SortColumns(),
            (Folders{"folder", "car_id", "serial", "class", "police", "bonus", "upgradable",
                     "price", "manufacturer", "name"}));
  std::vector<Info> cars = {car("b"), car("a")};
  // Each name offered to the user must also be accepted by SortBy.
  for (const std::string& column : carviv::SortColumns()) {
    EXPECT_TRUE(carviv::SortBy(cars, column).has_value()) << column;
  }
}

// Codes 0 to 3 rank as 3 minus the code; anything above ranks 4.
TEST(ClassRank, BFirstUnknownLast) {
  EXPECT_EQ(carviv::classRank(3), 0);
  EXPECT_EQ(carviv::classRank(2), 1);
  EXPECT_EQ(carviv::classRank(1), 2);
  EXPECT_EQ(carviv::classRank(0), 3);
  EXPECT_EQ(carviv::classRank(4), 4);
  EXPECT_EQ(carviv::classRank(255), 4);
}

TEST(MarkDuplicates, MarksSerialsCarIDsAndNamesWithinAClass) {
  std::vector<Info> cars = {
      car("c0", 5, 2, "Viper "),                           // serial with c1, name with c2
      car("c1", 5, 3, "Viper"),                            // serial with c0; same name, other class
      car("c2", 6, 2, "viper"),                            // name with c0
      car("c3", 7, 0, "Solo"),   car("c4", 8, 0, "Solo"),  // name with c3
      car("c5", 9, 7, ""),       car("c6", 10, 7, " "),    // empty name in one class, with c5
  };
  cars[0].CarID = "v1";
  cars[1].CarID = "v2";
  cars[2].CarID = "v3";
  cars[3].CarID = "ab";
  // Trimmed and lower-cased, this equals the "ab" of c3.
  cars[4].CarID = " AB ";
  cars[5].CarID = "";
  // Blanks trim to nothing, so c5 and c6 count as sharing an ID. Empty values are compared like
  // any others.
  cars[6].CarID = "  ";
  // A stale mark from an earlier run goes.
  cars[1].Duplicates = {"name"};

  carviv::MarkDuplicates(cars);
  const std::vector<std::vector<std::string>> expected = {
      {"serial", "name"}, {"serial"},         {"name"},           {"car_id", "name"},
      {"car_id", "name"}, {"car_id", "name"}, {"car_id", "name"},
  };
  for (std::size_t i = 0; i < cars.size(); ++i) {
    EXPECT_EQ(cars[i].Duplicates, expected[i]) << cars[i].Folder;
  }

  // A second run must rebuild the marks, not append to them.
  carviv::MarkDuplicates(cars);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    EXPECT_EQ(cars[i].Duplicates, expected[i]) << "second run, " << cars[i].Folder;
  }
}

TEST(MarkDuplicates, AllThreeKindsInOrderAndNoneForUniqueCars) {
  std::vector<Info> cars = {car("a", 1, 0, "Name"), car("b", 1, 0, "NAME"), car("c", 2, 0, "x")};
  cars[0].CarID = "id";
  cars[1].CarID = "ID";
  cars[2].CarID = "other";
  carviv::MarkDuplicates(cars);
  EXPECT_EQ(cars[0].Duplicates, (Folders{"serial", "car_id", "name"}));
  EXPECT_EQ(cars[1].Duplicates, (Folders{"serial", "car_id", "name"}));
  EXPECT_TRUE(cars[2].Duplicates.empty());

  // An empty list is accepted and stays empty.
  std::vector<Info> none;
  carviv::MarkDuplicates(none);
  EXPECT_TRUE(none.empty());
}

TEST(DuplicateKeys, TrimLowerAndJoinTheClass) {
  Info info = car("f", 0, 7, " \u00C9CLAIR\t");
  info.CarID = " Ab1 ";
  EXPECT_EQ(carviv::duplicateCarIDKey(info), "ab1");
  // The zero character keeps name and class apart in the key. It is added as a char because a
  // string literal would end at it.
  EXPECT_EQ(carviv::duplicateNameKey(info), std::string("\u00E9clair") + '\0' + "unknown (0x07)");
}

TEST(WriteJSON, KeysInFieldOrderDuplicatesOnlyWhenPresent) {
  Info info;
  info.Folder = "car00";
  info.Viv = "cars/car00/car.viv";
  info.Entry = "fedata.eng";
  info.CarID = "VIP";
  // The largest serial that 16 bits hold; it must not turn negative in the output.
  info.Serial = 65535;
  info.Name = "Viper <GTS>";
  info.Manufacturer = "Dodge";
  info.Class = "A";
  info.ClassRaw = 2;
  info.Police = "no (ferrari)";
  info.PoliceFlag = 0xA0;
  info.Bonus = true;
  info.Upgradable = false;
  info.DLC = true;
  info.Roof = "solid";
  info.Price = -1;
  info.PriceText = "$1";
  // This car leaves several fields unset: they are still written, as "" or 0, while its missing
  // duplicates drop the whole key.
  Info plain = car("car01", 1, 3, "b");
  plain.Class = "B";
  plain.Police = "no";
  plain.Roof = "solid";
  plain.Upgradable = true;
  info.Duplicates = {"serial", "name"};

  common::JsonWriter writer;
  carviv::WriteJSON(writer, std::vector<Info>{info, plain});
  EXPECT_EQ(writer.finish(), R"json([
  {
    "folder": "car00",
    "viv": "cars/car00/car.viv",
    "entry": "fedata.eng",
    "car_id": "VIP",
    "serial": 65535,
    "name": "Viper \u003cGTS\u003e",
    "manufacturer": "Dodge",
    "class": "A",
    "class_raw": 2,
    "police": "no (ferrari)",
    "police_flag": 160,
    "bonus": true,
    "upgradable": false,
    "dlc": true,
    "roof": "solid",
    "price": -1,
    "price_text": "$1",
    "duplicates": [
      "serial",
      "name"
    ]
  },
  {
    "folder": "car01",
    "viv": "",
    "entry": "",
    "car_id": "",
    "serial": 1,
    "name": "b",
    "manufacturer": "",
    "class": "B",
    "class_raw": 3,
    "police": "no",
    "police_flag": 0,
    "bonus": false,
    "upgradable": true,
    "dlc": false,
    "roof": "solid",
    "price": 0,
    "price_text": ""
  }
]
)json");
}

}  // namespace
