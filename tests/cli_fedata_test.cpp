// The fedata commands create, show, set and fields, run as the real program on
// real files: dispatch, usage, the text and JSON views, editing records in
// archives and loose files, and the errors of choosing a record.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::archiveEntries;
using testing_support::bytesDifference;
using testing_support::fedataFieldNames;
using testing_support::fedataRecord;
using testing_support::fedataRecordReordered;
using testing_support::fedataTemplateBlock;
using testing_support::fedataTemplateValues;
using testing_support::filesDifference;
using testing_support::folderFiles;
using testing_support::le16;
using testing_support::le32;
using testing_support::makeArchive;
using testing_support::putAt;
using testing_support::readText;
using testing_support::RunResult;
using testing_support::runTrakker;
using testing_support::TempDir;
using testing_support::writeText;
using Json = nlohmann::ordered_json;
using Files = std::map<std::string, std::string>;

// Runs the program with the temporary folder as working directory, which lets the tests pass bare
// names like car.viv and expect those same short names in messages. The words come by value
// because the command name is inserted in front.
RunResult fedata(const TempDir& dir, std::vector<std::string> words) {
  words.insert(words.begin(), "fedata");
  return runTrakker(words, {}, dir.path());
}

// Gives SCOPED_TRACE a readable form of the command line; the program itself receives the separate
// words.
std::string join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

void writeFiles(const TempDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) writeText(dir.path() / name, bytes);
}

// A fixed block with a value other than zero in every kind of field.
std::string richBlock() {
  // Offsets count from the start of the record. Each putAt overwrites bytes in place, so what is
  // not touched keeps its template value.
  std::string block = fedataTemplateBlock();
  putAt(block, 274, "ZK1");
  // 4660 is 0x1234, stored as the bytes 34 12. As the two bytes differ, reading them in the wrong
  // order would give another number.
  putAt(block, 798, le16(4660));
  putAt(block, 890, "\x21");  // police nibble 0x20 (mercedes), bonus
  putAt(block, 891, "\x45");  // convertible, DLC, not upgradable
  // Code 3 is class B, the last of AAA, AA, A, B counted from 0.
  putAt(block, 898, "\x03");
  putAt(block, 955, "\x02");
  // Prices are signed 32-bit numbers. The cast keeps the two's complement bits, so -5 is stored as
  // FB FF FF FF.
  putAt(block, 926, le32(static_cast<std::uint32_t>(-5)));
  putAt(block, 930, le32(1000));
  putAt(block, 934, le32(2000));
  putAt(block, 938, le32(3000));
  // Twenty rating bytes from 905 to 924, four levels for each of five categories. The values all
  // differ, so a swapped category or level shows: category 2, level 3 is byte 905 + 8 + 3 = 916
  // and holds 20 + 3 + 1 = 24.
  for (std::size_t category = 0; category < 5; ++category) {
    for (std::size_t level = 0; level < 4; ++level) {
      block[905 + 4 * category + level] = static_cast<char>(10 * category + level + 1);
    }
  }
  return block;
}

// The keys are text indexes: 0 is the manufacturer, 2 the car name and 40 color_10, the last one.
// Each text tests one conversion: characters the JSON view escapes, a tab and line break the text
// view blanks, and a Latin-1 byte that must come out as UTF-8.
const std::map<int, std::string> kRichTexts = {
    {0, "Zelk <&> Motors"}, {2, "Rapier\tGT\r\nX"}, {40, "Bl\xE9u"}};

// What the rich record shows for each field.
std::map<std::string, std::string> richValues() {
  // Starts from the template's values and replaces those that richBlock and kRichTexts change. The
  // two must be kept in step: a byte altered there needs its shown value altered here.
  auto values = fedataTemplateValues();
  values["car_id"] = "ZK1";
  values["serial"] = "4660";
  values["class"] = "B";
  // The high nibble 0x20 of byte 890 is not the police setting but is still named in brackets,
  // while the low bit of the same byte gives the bonus.
  values["police"] = "no (mercedes)";
  values["bonus"] = "yes";
  values["upgradable"] = "no";
  values["dlc"] = "yes";
  values["roof"] = "convertible";
  values["engine_location"] = "rear";
  values["price"] = "-5";
  values["upgrade_1_price"] = "1000";
  values["upgrade_2_price"] = "2000";
  values["upgrade_3_price"] = "3000";
  // Fields 0 to 12 are the identity, flags and prices, so the ratings start at name 13. The value
  // repeats the formula of richBlock: k = 11 is category 2, level 3, which gives 20 + 3 + 1 = 24.
  for (std::size_t k = 0; k < 20; ++k) {
    values[fedataFieldNames()[13 + k]] = std::to_string(10 * (k / 4) + k % 4 + 1);
  }
  values["manufacturer"] = "Zelk <&> Motors";
  values["car_name"] = "Rapier\tGT\r\nX";
  // The record stores this letter as the single byte E9; the program prints it as the character
  // U+00E9.
  values["color_10"] = "Bl\u00e9u";
  return values;
}

// The text view: one "%-22s %s" line per field, tabs and line breaks blanked.
std::string showText(const std::map<std::string, std::string>& values) {
  std::string out;
  // Follows the order of the field names, not that of the map, which is sorted by name. A name
  // missing from values makes at() throw.
  for (const std::string& name : fedataFieldNames()) {
    std::string label = name + ":";
    // resize pads a short label with blanks but would cut a longer one, so this equals the %-22s
    // layout for names of up to 21 characters, the colon being the 22nd.
    label.resize(22, ' ');
    std::string value = values.at(name);
    // Each character becomes one blank, so the CR LF pair in the rich car name turns into two
    // blanks.
    for (char& c : value) {
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    out += label + " " + value + "\n";
  }
  return out;
}

// The JSON view of the rich record (rich) or of a new record.
Json showJson(const std::string& entry, bool rich) {
  // Json is ordered_json, which keeps keys in the order they are added. The sequence of
  // assignments below is therefore the expected key order, and moving one changes what the test
  // demands.
  const auto values = rich ? richValues() : fedataTemplateValues();
  Json view = Json::object();
  // A loose record lies in no archive and is shown without this key, which is why the callers pass
  // an empty name for it.
  if (!entry.empty()) view["entry"] = entry;
  view["car_id"] = values.at("car_id");
  view["serial"] = std::stoi(values.at("serial"));
  view["name"] = values.at("car_name");
  view["class"] = values.at("class");
  // The raw keys carry the stored codes beside the readable words, so class B comes with 3 and AAA
  // with 0.
  view["class_raw"] = rich ? 3 : 0;
  view["police"] = values.at("police");
  // The flag is the high nibble left in place: byte 0x21 gives 0x20, without the bonus bit.
  view["police_flag"] = rich ? 0x20 : 0;
  view["bonus"] = rich;
  view["upgradable"] = !rich;
  view["dlc"] = rich;
  view["roof"] = values.at("roof");
  view["roof_raw"] = rich ? 1 : 0;
  view["engine_location"] = values.at("engine_location");
  // Prices appear as JSON numbers, so the text values are converted back to integers.
  for (const char* price : {"price", "upgrade_1_price", "upgrade_2_price", "upgrade_3_price"}) {
    view[price] = std::stoi(values.at(price));
  }
  // A std::map sorts by name, so the keys inside ratings and text are expected in alphabetical
  // order and not in field order. color_10, for example, comes before color_2.
  std::map<std::string, int> ratings;
  std::map<std::string, std::string> texts;
  for (std::size_t i = 13; i < fedataFieldNames().size(); ++i) {
    const std::string& name = fedataFieldNames()[i];
    // Names 13 to 32 are the 20 ratings and become numbers. Names 33 to 73 are the 41 texts and
    // stay strings.
    if (i < 33) {
      ratings[name] = std::stoi(values.at(name));
    } else {
      texts[name] = values.at(name);
    }
  }
  view["ratings"] = Json::object();
  for (const auto& [name, value] : ratings) view["ratings"][name] = value;
  view["text"] = Json::object();
  for (const auto& [name, value] : texts) view["text"][name] = value;
  return view;
}

// The program's layout of a parsed JSON text: two blanks per level, "<", ">"
// and "&" escaped, one line feed at the end.
std::string programLayout(const Json& value) {
  std::string out;
  // JSON uses none of these three characters in its own syntax, so they can occur only inside
  // strings, and replacing them wherever they are found keeps the text valid and its meaning the
  // same.
  for (const char c : value.dump(2)) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out.push_back(c);
    }
  }
  return out + "\n";
}

// An archive with other entries around two language records: the English one
// in the program's own layout, the German one in a layout it never writes.
struct CarFixture {
  // The English record has serial 1 and the German one serial 2, which tells them apart if a
  // command picks the wrong one.
  std::string engFixed = [] {
    std::string block = fedataTemplateBlock();
    putAt(block, 798, le16(1));
    return block;
  }();
  std::string gerFixed = [] {
    std::string block = fedataTemplateBlock();
    putAt(block, 798, le16(2));
    return block;
  }();
  std::map<int, std::string> engTexts = {{2, "Rapier"}};
  std::map<int, std::string> gerTexts = {{2, "Degen"}, {30, "Geschichte"}};
  // The explicit length 7 is needed because the bytes contain a NUL, at which the string would
  // otherwise end after FCE.
  std::string fce = std::string("FCE\0\x01\x02\xff", 7);
  std::string readme = "keep me\r\n";

  std::string eng() const { return fedataRecord(engFixed, engTexts); }
  // An untouched German record must keep this layout exactly. Once edited it is written in the
  // program's own layout, so the expected bytes then come from fedataRecord.
  std::string ger() const { return fedataRecordReordered(gerFixed, gerTexts); }
  std::string archive(const std::string& engBytes, const std::string& gerBytes) const {
    // The German record is stored ahead of the English one, so a command that took the first
    // record it met would not choose fedata.eng. The entry order also fixes the order of the names
    // in the not-found messages.
    return makeArchive({{"car.fce", fce},
                        {"fedata.ger", gerBytes},
                        {"fedata.eng", engBytes},
                        {"readme.txt", readme}});
  }
  std::string archive() const { return archive(eng(), ger()); }
};

// The words leave out the leading fedata, and the error leaves out the "error: " prefix and the
// final line feed. expectFailures adds all three.
struct Failure {
  std::vector<std::string> words;
  std::string error;
};

// Runs every failing command and checks its message and that no file changed.
void expectFailures(const TempDir& dir, const std::vector<Failure>& failures) {
  // One snapshot serves all commands, since none of them may change the folder. The difference is
  // an empty string when names and contents agree, and it is checked after each command so that
  // the trace names the one at fault.
  const Files before = folderFiles(dir.path());
  for (const Failure& failure : failures) {
    SCOPED_TRACE(join(failure.words));
    const RunResult result = fedata(dir, failure.words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + failure.error + "\n");
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), before), "");
  }
}

TEST(FedataCommand, DispatchAndUsageErrors) {
  TempDir dir;
  // The file exists and is a valid record, so a usage error cannot be confused with a failure to
  // read it.
  writeText(dir.path() / "loose.fedata", fedataRecord(fedataTemplateBlock()));
  const std::string showUsage =
      "usage: trakker fedata show [-json] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA";
  const std::string setUsage =
      "usage: trakker fedata set [-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA FIELD "
      "VALUE [FIELD VALUE ...]";
  const std::string createUsage = "usage: trakker fedata create OUTPUT [FIELD VALUE ...]";
  // Command names are matched with their case. A near miss like Show gets a suggestion, while list
  // is close to nothing and gets none.
  const std::string showInCapitals =
      "unknown fedata command \"Show\"; run trakker help; did you mean show?";
  // Flags are taken out before the words are counted. In set -o out.fedata serial 1 the flag uses
  // up out.fedata, which leaves serial as the input and 1 as a field without a value, hence the
  // usage error. A field without its value is refused in the same way for create, even when the
  // named file exists.
  expectFailures(dir,
                 {
                     {{}, "usage: trakker fedata create|show|set|export|import|convert|fields ..."},
                     {{"Show", "loose.fedata"}, showInCapitals},
                     {{"list"}, "unknown fedata command \"list\"; run trakker help"},
                     {{"fields", "extra"}, "usage: trakker fedata fields"},
                     {{"show"}, showUsage},
                     {{"show", "-json", "loose.fedata", "loose.fedata"}, showUsage},
                     {{"set", "loose.fedata"}, setUsage},
                     {{"set", "loose.fedata", "serial"}, setUsage},
                     {{"set", "loose.fedata", "serial", "1", "price"}, setUsage},
                     {{"set", "-o", "out.fedata", "serial", "1"}, setUsage},
                     {{"create"}, createUsage},
                     {{"create", "new.fedata", "serial"}, createUsage},
                     {{"create", "loose.fedata", "serial", "1", "class"}, createUsage},
                     // A word starting with "-" is a flag unless it reads as a number.
                     {{"set", "loose.fedata", "-x", "1"}, "flag provided but not defined: -x"},
                     {{"show", "-o", "out", "loose.fedata"}, "flag provided but not defined: -o"},
                     {{"create", "-json", "new.fedata"}, "flag provided but not defined: -json"},
                     {{"set", "loose.fedata", "serial", "1", "-o"}, "flag needs an argument: -o"},
                 });
}

TEST(FedataCommand, FieldsListsEveryNameInOrder) {
  TempDir dir;
  const RunResult result = fedata(dir, {"fields"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string expected;
  for (const std::string& name : fedataFieldNames()) expected += name + "\n";
  EXPECT_EQ(result.out, expected);
  // 74 names: 13 for identity, flags and prices, 20 ratings and 41 texts. The literal number and
  // the fixed first and last names keep the test from resting on the fixture's list alone.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 74);
  EXPECT_TRUE(result.out.starts_with("car_id\nserial\nclass\npolice\n"));
  EXPECT_TRUE(result.out.ends_with("\ncolor_9\ncolor_10\n"));
}

TEST(FedataCreate, WritesTheTemplateWithFieldsSetInOrder) {
  struct Case {
    std::vector<std::string> words;
    std::string record;
    std::string message;
  };
  // The record expected from the second case, with its pairs applied: the last serial 0xD is 13,
  // class b is code 3, and the accented letter of the car ID takes one Latin-1 byte.
  std::string edited = fedataTemplateBlock();
  putAt(edited, 798, le16(13));
  putAt(edited, 898, "\x03");
  putAt(edited, 926, le32(static_cast<std::uint32_t>(-5)));
  putAt(edited, 274, std::string("Z\xE9", 2));
  // The message counts the pairs given and not the distinct fields, so six pairs with serial named
  // twice still report 6.
  const std::vector<Case> cases = {
      {{"new.fedata"},
       fedataRecord(fedataTemplateBlock()),
       "created new.fedata (0 field(s) set)\n"},
      // Pairs apply in the order given, so the second serial wins.
      {{"new.fedata", "serial", "12", "car_name", "Z\u00e9 <1>", "price", "-5", "class", "b",
        "car_id", "Z\u00e9", "serial", "0xD"},
       fedataRecord(edited, {{2, "Z\xE9 <1>"}}),
       "created new.fedata (6 field(s) set)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words));
    // A fresh folder for each case, as both write new.fedata and the whole folder is compared
    // afterwards. A leftover temporary file would show too.
    TempDir dir;
    std::vector<std::string> words = {"create"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const RunResult result = fedata(dir, words);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.message);
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), (Files{{"new.fedata", c.record}})), "");
  }
  // The expected records come from the fixture builder, so this fixed size ties the builder itself
  // to a known number.
  EXPECT_EQ(fedataRecord(fedataTemplateBlock()).size(), 1165u);

  // A bad pair writes nothing, not even the pairs before it.
  TempDir dir;
  // create may be pointed at an existing file. With a bad pair the old content has to survive, so
  // values must be checked before the file is opened for writing.
  writeText(dir.path() / "old.fedata", "old bytes");
  expectFailures(dir, {
                          {{"create", "new.fedata", "serial", "1", "bogus", "2"},
                           "unknown field \"bogus\"; run trakker fedata fields; did you mean "
                           "bonus?"},
                          {{"create", "old.fedata", "serial", "70000"},
                           "field serial takes 0 to 65535, got 70000"},
                          {{"create", "old.fedata", "car_id", "ABCDE"},
                           "field car_id holds at most 4 characters, got \"ABCDE\""},
                      });
}

TEST(FedataShow, PrintsEveryFieldAsText) {
  TempDir dir;
  const CarFixture car;
  // The rich record uses a layout the program does not write itself, so show has to find the texts
  // by the record's own offsets and not by an assumed order.
  const std::string richRecord = fedataRecordReordered(richBlock(), kRichTexts);
  const std::string templateRecord = fedataRecord(fedataTemplateBlock());
  // In car.viv the rich record is the English one and the plain template the German one, so the
  // output tells which was chosen. single.viv has its record in a subfolder with mixed case, and
  // other.viv has one whose extension is not among the known languages.
  writeFiles(
      dir, {
               {"rich.fedata", richRecord},
               {"car.viv", car.archive(richRecord, templateRecord)},
               {"single.viv", makeArchive({{"car.fce", car.fce}, {"data/Fedata.Ger", richRecord}})},
               {"other.viv", makeArchive({{"FEDATA.XYZ", templateRecord}})},
           });
  const Files before = folderFiles(dir.path());
  const std::string rich = showText(richValues());
  const std::string blank = showText(fedataTemplateValues());
  // Flags may stand before or after the input, and language and entry names ignore case. Without a
  // flag the English record is chosen although the German one is stored first, and a lone record
  // with an unknown extension is accepted. With all, English comes first and a blank line
  // separates the records. The entry line repeats the name as stored, not as typed.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"rich.fedata"}, rich},
      {{"car.viv"}, "entry: fedata.eng\n" + rich},
      {{"car.viv", "-lang", "GER"}, "entry: fedata.ger\n" + blank},
      {{"-entry", "FEDATA.GER", "car.viv"}, "entry: fedata.ger\n" + blank},
      {{"-lang", "all", "car.viv"}, "entry: fedata.eng\n" + rich + "\nentry: fedata.ger\n" + blank},
      {{"single.viv", "-lang", "All"}, "entry: data/Fedata.Ger\n" + rich},
      {{"other.viv"}, "entry: FEDATA.XYZ\n" + blank},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(join(words));
    std::vector<std::string> command = {"show"};
    command.insert(command.end(), words.begin(), words.end());
    const RunResult result = fedata(dir, command);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected);
  }
  // show reads and must not write, neither to the records nor anywhere else in the folder.
  EXPECT_EQ(filesDifference(folderFiles(dir.path()), before), "");
}

TEST(FedataShow, PrintsTheJsonView) {
  TempDir dir;
  const CarFixture car;
  const std::string richRecord = fedataRecordReordered(richBlock(), kRichTexts);
  const std::string templateRecord = fedataRecord(fedataTemplateBlock());
  writeFiles(dir,
             {
                 {"rich.fedata", richRecord},
                 {"car.viv", car.archive(richRecord, templateRecord)},
                 {"single.viv", makeArchive({{"car.fce", car.fce}, {"fedata.ger", richRecord}})},
             });
  const Files before = folderFiles(dir.path());
  // The words leave out show and -json, which are put in front in the loop.
  struct Case {
    std::vector<std::string> words;
    Json expected;
  };
  const std::vector<Case> cases = {
      // A loose record has no entry key.
      {{"rich.fedata"}, showJson("", true)},
      {{"car.viv"}, showJson("fedata.eng", true)},
      {{"-lang", "ger", "car.viv"}, showJson("fedata.ger", false)},
      {{"car.viv", "-lang", "all"},
       Json::array({showJson("fedata.eng", true), showJson("fedata.ger", false)})},
      // One language under -lang all is still a single object.
      {{"-lang", "all", "single.viv"}, showJson("fedata.ger", true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words));
    std::vector<std::string> command = {"show", "-json"};
    command.insert(command.end(), c.words.begin(), c.words.end());
    const RunResult result = fedata(dir, command);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The last argument turns exceptions off, so bad JSON gives a discarded value and the ASSERT
    // can print the raw output.
    const Json parsed = Json::parse(result.out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << result.out;
    // Key order, types and values; then the exact layout of the text, with
    // "<", ">" and "&" of the manufacturer written as escapes.
    EXPECT_EQ(parsed.dump(2), c.expected.dump(2));
    // The expected text is rebuilt from the program's own values, so this line tests the layout
    // alone: indentation, escapes and the final line feed. The values were compared just before.
    EXPECT_EQ(result.out, programLayout(parsed));
    EXPECT_EQ(result.out.find_first_of("<>&"), std::string::npos);
  }
  EXPECT_EQ(filesDifference(folderFiles(dir.path()), before), "");
}

// Each case compares the complete archive, so the edited record, the untouched one, the other
// entries and their order are all checked at once.
TEST(FedataSet, EditsTheChosenRecordsAndNothingElse) {
  const CarFixture car;
  // Builds the English record as it should be after an edit. Serial and price are both set each
  // time, so a case that changes one passes the old value of the other: serial 1 or price 0.
  const auto engWith = [&](std::uint16_t serial, std::int32_t price) {
    std::string block = car.engFixed;
    putAt(block, 798, le16(serial));
    putAt(block, 926, le32(static_cast<std::uint32_t>(price)));
    return fedataRecord(block, car.engTexts);
  };
  // Uses fedataRecord and not the reordered layout, because an edited record is written anew in
  // the program's layout. Cases that leave the German record alone expect car.ger() instead.
  const auto gerWith = [&](std::uint16_t serial, std::int32_t price) {
    std::string block = car.gerFixed;
    putAt(block, 798, le16(serial));
    putAt(block, 926, le32(static_cast<std::uint32_t>(price)));
    return fedataRecord(block, car.gerTexts);
  };
  struct Case {
    std::vector<std::string> words;
    Files expected;  // every file of the folder afterwards
    std::string message;
  };
  const std::string input = car.archive();
  // Without a flag the edit goes to the English record. The language may be given with a leading
  // dot and in any case, as in .Ger. The message counts pairs, so serial given twice counts twice,
  // and under all it counts them once and adds the number of entries. With -o the message names
  // the output.
  const std::vector<Case> cases = {
      {{"car.viv", "serial", "12"},
       {{"car.viv", car.archive(engWith(12, 0), car.ger())}},
       "updated 1 field(s) in car.viv\n"},
      // Negative numbers are values, not flags; pairs apply in order.
      {{"car.viv", "price", "-5", "serial", "3", "serial", "0x10"},
       {{"car.viv", car.archive(engWith(16, -5), car.ger())}},
       "updated 3 field(s) in car.viv\n"},
      {{"-entry", "FEDATA.GER", "car.viv", "serial", "12"},
       {{"car.viv", car.archive(car.eng(), gerWith(12, 0))}},
       "updated 1 field(s) in car.viv\n"},
      {{"car.viv", "serial", "12", "-lang", ".Ger"},
       {{"car.viv", car.archive(car.eng(), gerWith(12, 0))}},
       "updated 1 field(s) in car.viv\n"},
      {{"-lang", "all", "car.viv", "serial", "12", "price", "-500000"},
       {{"car.viv", car.archive(engWith(12, -500000), gerWith(12, -500000))}},
       "updated 2 field(s) in 2 entries in car.viv\n"},
      // -o leaves the input as it was.
      {{"car.viv", "price", "-5", "-o", "out.viv"},
       {{"car.viv", input}, {"out.viv", car.archive(engWith(1, -5), car.ger())}},
       "updated 1 field(s) in out.viv\n"},
      {{"-o", "out.viv", "-lang", "ALL", "car.viv", "serial", "7"},
       {{"car.viv", input}, {"out.viv", car.archive(engWith(7, 0), gerWith(7, 0))}},
       "updated 1 field(s) in 2 entries in out.viv\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words));
    // Most cases edit car.viv in place, so each one needs its own folder with the archive as it
    // was.
    TempDir dir;
    writeText(dir.path() / "car.viv", input);
    std::vector<std::string> command = {"set"};
    command.insert(command.end(), c.words.begin(), c.words.end());
    const RunResult result = fedata(dir, command);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.message);
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), c.expected), "");
  }
}

// The same edit is made twice, first to a copy and then in place. The first run must leave the
// input alone, which is also what lets the second run start from the same bytes and end with the
// same result.
TEST(FedataSet, EditsALooseRecord) {
  TempDir dir;
  const std::string input = fedataRecordReordered(richBlock(), kRichTexts);
  writeText(dir.path() / "car.fedata", input);
  std::string block = richBlock();
  putAt(block, 798, le16(65535));
  // The police setting replaces the high nibble, so 0x21 becomes 0x11 and the mercedes value is
  // gone while the low bit stays.
  putAt(block, 890, "\x11");  // police set, bonus kept
  auto texts = kRichTexts;
  // Expected as Latin-1: both accented letters fit in one byte each, but the euro sign, U+20AC,
  // lies above 0xFF and is stored as a question mark.
  texts[2] = "\xC9t\xE9 ?";

  RunResult result = fedata(dir, {"set", "car.fedata", "serial", "65535", "police", "yes",
                                  "car_name", "\u00c9t\u00e9 \u20ac", "-o", "copy.fedata"});
  EXPECT_EQ(result.status, 0);
  // Stored as "?", as ever, but said.
  EXPECT_EQ(result.err,
            "warning: car_name: \u20ac (U+20AC) cannot be stored in the record's Latin-1 text and "
            "became \"?\"\n");
  EXPECT_EQ(result.out, "updated 3 field(s) in copy.fedata\n");
  EXPECT_EQ(
      filesDifference(folderFiles(dir.path()),
                      (Files{{"car.fedata", input}, {"copy.fedata", fedataRecord(block, texts)}})),
      "");

  result = fedata(dir, {"set", "car.fedata", "serial", "65535", "police", "yes", "car_name",
                        "\u00c9t\u00e9 \u20ac"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "updated 3 field(s) in car.fedata\n");
  EXPECT_EQ(bytesDifference(readText(dir.path() / "car.fedata"), fedataRecord(block, texts)), "");
}

// Choosing a record passes through several checks, and the cases pin which one speaks first when
// more than one would fail.
TEST(FedataTargets, ErrorsOfChoosingARecordWriteNothing) {
  TempDir dir;
  const CarFixture car;
  const std::string good = fedataRecord(fedataTemplateBlock());
  std::string badMagic = good;
  // A ZELK record starts with the byte 4, so 5 is enough to have it refused while its size stays
  // right.
  badMagic[0] = 5;
  // 4 + 956 bytes make 960, the smallest size accepted. The size check therefore passes and the
  // refusal comes from the first byte, where the letter B is 0x42.
  std::string bigx = "BIGx" + std::string(956, '\0');
  writeFiles(dir,
             {
                 {"car.viv", car.archive()},
                 {"loose.fedata", good},
                 {"other.viv", makeArchive({{"car.fce", car.fce}, {"FEDATA.XYZ", good}})},
                 {"nofedata.viv", makeArchive({{"car.fce", car.fce}})},
                 {"short.viv", makeArchive({{"car.fce", car.fce}, {"fedata.eng", "0123456789"}})},
                 {"badger.viv", makeArchive({{"fedata.eng", good}, {"fedata.ger", badMagic}})},
                 {"headless.viv", "BIGF"},
                 {"tiny.fedata", "BIG"},
                 {"bigx.fedata", bigx},
             });
  // The names are listed in archive order, which is why fedata.ger stands before fedata.eng.
  const std::string available = "(available: car.fce, fedata.ger, fedata.eng, readme.txt)";
  // The clash of -entry with -lang all is reported first, even for a loose file, and the demand
  // for an archive comes before the size of the file is looked at, as tiny.fedata shows. In
  // badger.viv the English record is good, yet one bad record under all fails the whole command.
  const std::vector<Failure> cases = {
      {{"-entry", "fedata.eng", "-lang", "all", "car.viv"},
       "-entry cannot be combined with -lang all"},
      {{"-entry", "fedata.eng", "-lang", "ALL", "loose.fedata"},
       "-entry cannot be combined with -lang all"},
      {{"-lang", "eng", "loose.fedata"},
       "loose.fedata is not a VIV archive; -entry and -lang require one"},
      {{"tiny.fedata", "-entry", "fedata.eng"},
       "tiny.fedata is not a VIV archive; -entry and -lang require one"},
      {{"-lang", "All", "loose.fedata"},
       "loose.fedata is not a VIV archive; -lang all requires one"},
      {{"-lang", "all", "tiny.fedata"}, "tiny.fedata is not a VIV archive; -lang all requires one"},
      {{"-lang", "all", "other.viv"},
       "other.viv: no fedata language entries found (looked for eng, bri, fre, ger, ita, spa, "
       "swe)"},
      {{"-lang", "jpn", "car.viv"}, "car.viv: entry \"fedata.jpn\" not found " + available},
      {{"-entry", "fedata", "car.viv"}, "car.viv: entry \"fedata\" not found " + available},
      {{"nofedata.viv"}, "nofedata.viv: no fedata entry found (available: car.fce)"},
      {{"short.viv"},
       "short.viv: entry fedata.eng: fedata: file of 10 bytes is too small (need at least 960)"},
      {{"-lang", "all", "badger.viv"},
       "badger.viv: entry fedata.ger: fedata: bad magic 0x05, expected 0x04 (ZELK)"},
      {{"headless.viv"}, "headless.viv: viv: file of 4 bytes is too small for a header"},
      {{"-lang", "all", "headless.viv"},
       "headless.viv: viv: file of 4 bytes is too small for a header"},
      // Only "BIGF" marks an archive; anything else is read as a loose record.
      {{"tiny.fedata"}, "tiny.fedata: fedata: file of 3 bytes is too small (need at least 960)"},
      {{"bigx.fedata"}, "bigx.fedata: fedata: bad magic 0x42, expected 0x04 (ZELK)"},
  };
  // Every command that loads records reports them the same way.
  for (const char* command : {"show", "set", "export"}) {
    SCOPED_TRACE(command);
    std::vector<Failure> failures;
    for (const Failure& c : cases) {
      // Works on a copy, as the same cases are used again for the next command.
      Failure failure = c;
      failure.words.insert(failure.words.begin(), command);
      // set needs at least one pair or it would stop at its usage message. This pair is valid, so
      // the error has to come from choosing the record.
      if (std::string(command) == "set") {
        failure.words.insert(failure.words.end(), {"serial", "1"});
      }
      failures.push_back(failure);
    }
    expectFailures(dir, failures);
  }

  // A file that cannot be read is reported with its name.
  const Files before = folderFiles(dir.path());
  const RunResult missing = fedata(dir, {"set", "missing.viv", "serial", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("error: ")) << missing.err;
  // The program's own words around the file name are left open here; the test asks just for the
  // error prefix and the name.
  EXPECT_NE(missing.err.find("missing.viv"), std::string::npos) << missing.err;
  EXPECT_EQ(filesDifference(folderFiles(dir.path()), before), "");
}

TEST(FedataSet, BadValuesWriteNothing) {
  TempDir dir;
  const CarFixture car;
  // The loose file holds the reordered German record, so rewriting it even without a change of
  // value would alter its bytes and be noticed.
  writeFiles(dir, {{"car.viv", car.archive()}, {"loose.fedata", car.ger()}});
  // In the second and third commands good pairs come before the bad one, so nothing may be saved
  // until all pairs have been applied, neither to the -o file nor to one of two records. 70000
  // exceeds the 16 bits of the serial, and class 4 is one past the last code. The value " maybe "
  // is quoted back with its blanks.
  expectFailures(
      dir, {
               {{"set", "car.viv", "serial", "70000"}, "field serial takes 0 to 65535, got 70000"},
               {{"set", "car.viv", "serial", "12", "-o", "out.viv", "Serial", "1"},
                "unknown field \"Serial\"; run trakker fedata fields; did you mean serial?"},
               // Under -lang all a later pair fails after earlier ones were applied.
               {{"set", "-lang", "all", "car.viv", "price", "-1", "rating_overall_4", "2"},
                "unknown field \"rating_overall_4\"; run trakker fedata fields; did you mean "
                "rating_overall_1?"},
               {{"set", "loose.fedata", "class", "4"},
                "field class expects AAA, AA, A, B or 0..3, got \"4\""},
               {{"set", "loose.fedata", "bonus", " maybe "},
                "field bonus expects yes or no, got \" maybe \""},
           });
}

}  // namespace
