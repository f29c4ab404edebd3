// fedata export and import, run as the real program on real files: the flat
// JSON form, reading JSON from files and standard input, turning JSON values
// into field texts, matching objects to the records of an archive, and
// carrying an unchanged export back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fedata_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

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
using Files = std::map<std::string, std::string>;
using Texts = std::map<int, std::string>;

// Puts the subcommand word in front and passes the test's folder as the place to run, so cases can
// use bare names such as "car.viv" and check afterwards what the program left there. The words are
// taken by value, so the caller's list keeps its contents. Without an input argument the program
// gets empty standard input.
RunResult fedata(const TempDir& dir, std::vector<std::string> words, std::string_view input = {}) {
  words.insert(words.begin(), "fedata");
  return runTrakker(words, input, dir.path());
}

// Used for trace labels. The blank goes in only once some text has been collected, so a list of
// one word comes back unchanged.
std::string join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

void writeFiles(const TempDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) writeText(dir.path() / name, bytes);
}

// The serial is a 16-bit little-endian number at offset 798 of the fixed block, so 12 is stored as
// the bytes 0C 00. The block is a copy, which lets one template serve several records.
std::string withSerial(std::string block, std::uint16_t serial) {
  putAt(block, 798, le16(serial));
  return block;
}

// A JSON string as the program writes it.
std::string jsonText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out.push_back(c);
    }
  }
  return out + "\"";
}

// One exported record: "entry" when given, then every field as a string.
std::string exportObject(const std::string& entry, const std::map<std::string, std::string>& values,
                         const std::string& indent) {
  // The members follow the order of fedataFieldNames(), not the alphabetical order of the map,
  // because the tests compare the document as exact text. A field missing from the values makes
  // at() throw, so a new field name needs a value in the map too.
  std::vector<std::string> members;
  if (!entry.empty()) members.push_back("\"entry\": " + jsonText(entry));
  for (const std::string& name : fedataFieldNames()) {
    members.push_back(jsonText(name) + ": " + jsonText(values.at(name)));
  }
  std::string out = indent + "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += indent + "  " + members[i] + (i + 1 < members.size() ? ",\n" : "\n");
  }
  // No newline follows the closing brace: exportArray has to put a comma there, and a document of
  // one object gets its "\n" from the caller.
  return out + indent + "}";
}

// The objects are expected to carry their own indent already; the callers build them with two
// blanks. Commas go between objects and not after the last one, and the document ends with a
// newline.
std::string exportArray(const std::vector<std::string>& objects) {
  std::string out = "[\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    out += objects[i] + (i + 1 < objects.size() ? ",\n" : "\n");
  }
  return out + "]\n";
}

// An English record with a value in most kinds of field, a German one with
// little, in an archive among other entries.
struct ExportFixture {
  // These bytes and the texts in engValues() describe the same record from two sides, so a change
  // to one needs the matching change to the other. The lambda runs once for each fixture object
  // and patches a copy of the template.
  std::string engFixed = [] {
    std::string block = fedataTemplateBlock();
    putAt(block, 274, "R1");
    putAt(block, 798, le16(12));
    putAt(block, 898, "\x02");
    // The high half of byte 890 holds the police code: 0x10 is exported as "yes", while the low
    // bits belong to other values.
    putAt(block, 890, "\x10");
    putAt(block, 891, "\x02");
    putAt(block, 955, "\x01");
    // Prices are 32-bit little-endian numbers: 250000 is 0x0003D090 and is stored as 90 D0 03 00.
    putAt(block, 926, le32(250000));
    // Four FF bytes must be exported as "-1", which pins prices down as signed. The rating byte FF
    // set just below must come out as "255", so ratings are unsigned.
    putAt(block, 938, le32(static_cast<std::uint32_t>(-1)));
    putAt(block, 924, "\xff");
    return block;
  }();
  // The keys are the slot numbers of the record's texts: 0 is the manufacturer, 2 the car name and
  // 31 the first color. The record stores é as the single byte E9, while the expected JSON holds
  // it as UTF-8, so the export has to convert it.
  Texts engTexts = {{0, "Zelk"}, {2, "Say \"hi\" <&> \\ now\t!"}, {31, "Rouge \xE9"}};
  std::string gerFixed = withSerial(fedataTemplateBlock(), 2);
  Texts gerTexts = {{2, "Degen"}};

  std::map<std::string, std::string> engValues() const {
    // Starts from the texts of the untouched template, so just the fields that engFixed and
    // engTexts change need to be listed here.
    auto values = fedataTemplateValues();
    values["car_id"] = "R1";
    values["serial"] = "12";
    values["class"] = "A";
    values["police"] = "yes";
    values["roof"] = "no roof";
    values["engine_location"] = "mid";
    values["price"] = "250000";
    values["upgrade_3_price"] = "-1";
    values["rating_overall_3"] = "255";
    values["manufacturer"] = "Zelk";
    values["car_name"] = "Say \"hi\" <&> \\ now\t!";
    values["color_1"] = "Rouge \u00e9";
    return values;
  }
  std::map<std::string, std::string> gerValues() const {
    auto values = fedataTemplateValues();
    values["serial"] = "2";
    values["car_name"] = "Degen";
    return values;
  }
  // The two records use different layouts: this one the reordered form, the German one the form
  // the import tests expect the program to write. The export has to read both alike.
  std::string eng() const { return fedataRecordReordered(engFixed, engTexts); }
  std::string ger() const { return fedataRecord(gerFixed, gerTexts); }
};

TEST(FedataExport, WritesFlatObjectsOfStrings) {
  TempDir dir;
  const ExportFixture car;
  // In car.viv the German entry stands before the English one. Picking English without -lang, and
  // listing it first under -lang all, therefore cannot come from archive order. The entry in
  // single.viv has a folder and capitals, which the exported "entry" must keep as spelled.
  writeFiles(
      dir,
      {
          {"eng.fedata", car.eng()},
          {"car.viv",
           makeArchive({{"car.fce", "FCE"}, {"fedata.ger", car.ger()}, {"fedata.eng", car.eng()}})},
          {"single.viv", makeArchive({{"x/FEDATA.GER", car.ger()}})},
      });
  // Taken before the first run, so the later comparison shows both a changed input and a stray new
  // file.
  const Files inputs = folderFiles(dir.path());
  const std::string eng = exportObject("fedata.eng", car.engValues(), "");
  const std::string ger = exportObject("fedata.ger", car.gerValues(), "");
  const std::string bothLanguages =
      exportArray({exportObject("fedata.eng", car.engValues(), "  "),
                   exportObject("fedata.ger", car.gerValues(), "  ")});
  struct Case {
    std::vector<std::string> words;
    std::string document;
    std::string outputFile;  // empty: the document goes to standard output
    std::string message;
  };
  const std::vector<Case> cases = {
      // A loose record has no "entry" member.
      {{"eng.fedata"}, exportObject("", car.engValues(), "") + "\n", "", ""},
      {{"car.viv"}, eng + "\n", "", ""},
      {{"-entry", "FEDATA.GER", "car.viv"}, ger + "\n", "", ""},
      {{"car.viv", "-lang", "ger"}, ger + "\n", "", ""},
      // -lang all gives an array in language order, even of one object.
      {{"-lang", "ALL", "car.viv"}, bothLanguages, "", ""},
      {{"-lang", "all", "single.viv"},
       exportArray({exportObject("x/FEDATA.GER", car.gerValues(), "  ")}),
       "",
       ""},
      {{"-o", "out.json", "car.viv"},
       eng + "\n",
       "out.json",
       "exported 1 fedata entry to out.json\n"},
      {{"-lang", "all", "single.viv", "-o", "one.json"},
       exportArray({exportObject("x/FEDATA.GER", car.gerValues(), "  ")}),
       "one.json",
       "exported 1 fedata entry to one.json\n"},
      {{"car.viv", "-lang", "all", "-o", "all.json"},
       bothLanguages,
       "all.json",
       "exported 2 fedata entries to all.json\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words));
    std::vector<std::string> command = {"export"};
    command.insert(command.end(), c.words.begin(), c.words.end());
    const RunResult result = fedata(dir, command);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The whole folder is compared, not just the output file: the inputs must stay as they were,
    // and at most the one named output may be added.
    Files expected = inputs;
    if (c.outputFile.empty()) {
      EXPECT_EQ(result.out, c.document);
    } else {
      // With -o the document goes into the file and standard output carries the summary line
      // instead, so the two never mix.
      EXPECT_EQ(result.out, c.message);
      expected[c.outputFile] = c.document;
    }
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), expected), "");
    // All cases share one folder, so the output is removed again; otherwise the next case would
    // find a file that its expected listing lacks.
    if (!c.outputFile.empty()) std::filesystem::remove(dir.path() / c.outputFile);
  }
}

TEST(FedataExchange, UsageErrors) {
  TempDir dir;
  writeText(dir.path() / "loose.fedata", fedataRecord(fedataTemplateBlock()));
  const Files before = folderFiles(dir.path());
  const std::string exportUsage =
      "usage: trakker fedata export [-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA";
  const std::string importUsage =
      "usage: trakker fedata import [-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA "
      "[JSON]";
  // Covers too few and too many file names, an unknown flag, and a flag at the end of the line
  // with no value after it.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"export"}, exportUsage},
      {{"export", "loose.fedata", "loose.fedata"}, exportUsage},
      {{"import"}, importUsage},
      {{"import", "loose.fedata", "a.json", "b.json"}, importUsage},
      {{"export", "-json", "loose.fedata"}, "flag provided but not defined: -json"},
      {{"import", "loose.fedata", "-lang"}, "flag needs an argument: -lang"},
  };
  for (const auto& [words, error] : cases) {
    SCOPED_TRACE(join(words));
    // Valid JSON waits on standard input in every case, so a failure must come from the command
    // words and not from missing input.
    const RunResult result = fedata(dir, words, "{\"serial\": 1}");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + error + "\n");
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), before), "");
  }
}

TEST(FedataImport, TurnsJsonValuesIntoFieldTexts) {
  struct Case {
    std::string json;
    // Each pair is an offset and the bytes expected there after the import; offsets that are not
    // listed must keep the template's bytes.
    std::vector<std::pair<std::size_t, std::string>> fixed;  // bytes changed in the fixed block
    Texts texts;
    // The number the summary line must report. A name repeated in the JSON counts once, with its
    // last value kept, while serial and serial_number count as two although both write offset 798.
    // The "entry" member is not counted.
    int count = 0;
  };
  // 400 digits are far beyond the range of a double, so this value survives only if the number is
  // passed on as written and never converted.
  const std::string longDigits(400, '9');
  // Flags share bytes. A true bonus sets bit 0 of byte 890, and "No (Ferrari)" puts A0 into the
  // same byte. In byte 891 the bit 0x40 means not upgradable, so a false upgradable sets it,
  // whereas a false dlc leaves its bit clear. The price -7 is stored in two's complement as F9 FF
  // FF FF.
  const std::vector<Case> cases = {
      {R"({"serial": 12})", {{798, le16(12)}}, {}, 1},
      {R"({"serial": 12, "serial": 13})", {{798, le16(13)}}, {}, 1},
      {R"({"price": -7})", {{926, le32(static_cast<std::uint32_t>(-7))}}, {}, 1},
      {R"({"bonus": true, "dlc": false, "upgradable": false})",
       {{890, "\x01"}, {891, "\x40"}},
       {},
       3},
      {R"j({"police": "No (Ferrari)"})j", {{890, "\xa0"}}, {}, 1},
      // Numbers reach the field as written; booleans as yes and no.
      {R"({"car_name": 5, "model": 1.50, "status": -0.0e+00, "history_1": true, "history_2": false})",
       {},
       {{2, "5"}, {1, "1.50"}, {4, "-0.0e+00"}, {23, "yes"}, {24, "no"}},
       5},
      {R"({"car_name": 123456789012345678901234567890, "model": 1e400, "status": -1E-400})",
       {},
       {{2, "123456789012345678901234567890"}, {1, "1e400"}, {4, "-1E-400"}},
       3},
      {R"({"car_name": )" + longDigits + "}", {}, {{2, longDigits}}, 1},
      {R"({"car_name": "a\u00e9\"\\\t<&>", "entry": ""})", {}, {{2, "a\xE9\"\\\t<&>"}}, 1},
      // Names are applied in byte order: car_class before class, serial
      // before serial_number, whatever the order in the JSON.
      {R"({"serial_number": "7", "serial": "5"})", {{798, le16(7)}}, {}, 2},
      {R"({"class": "B", "car_class": "AA"})", {{898, "\x03"}}, {}, 2},
      // Only the first JSON value is read.
      {"\n {\"serial\": 1}}] trailing words", {{798, le16(1)}}, {}, 1},
      {"{\"serial\": 1}\n{\"serial\": 2}", {{798, le16(1)}}, {}, 1},
      {"{}", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TempDir dir;
    // The record starts out in the reordered layout and is expected back in the program's own, so
    // even the case "{}", which changes no field, shows that the record was written again.
    writeText(dir.path() / "loose.fedata", fedataRecordReordered(fedataTemplateBlock()));
    const RunResult result = fedata(dir, {"import", "loose.fedata", "-"}, c.json);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "imported " + std::to_string(c.count) +
                              " field(s) into 1 fedata entry in loose.fedata\n");
    std::string block = fedataTemplateBlock();
    // The expected record is built from the template by hand instead of from the program's output,
    // so an unintended change to any other byte shows as a difference.
    for (const auto& [offset, bytes] : c.fixed) putAt(block, offset, bytes);
    EXPECT_EQ(bytesDifference(readText(dir.path() / "loose.fedata"), fedataRecord(block, c.texts)),
              "");
  }
}

TEST(FedataImport, RefusesBadJsonAndValuesWritingNothing) {
  struct Case {
    std::string json;
    std::string error;
    bool prefixOnly = false;  // the reader's own wording follows the prefix
  };
  // 100000 open brackets without an end are malformed, but the closed form below is valid JSON
  // whose element 0 is an array, hence its different error. Both must end in an ordinary message,
  // so the program has to survive nesting this deep without exhausting its stack.
  const std::string deep(100000, '[');
  const std::string deepClosed = deep + std::string(100000, ']');
  std::string deepObject = "{\"car_name\": ";
  for (int i = 0; i < 100000; ++i) deepObject += "{\"a\": ";
  // One closing brace more than the loop opened, because the outer object holding "car_name" has
  // to be closed as well. The text is therefore valid JSON and fails on the type of the value, not
  // on its syntax.
  deepObject += "1" + std::string(100001, '}');
  const std::string notAField = "must be a string, number or boolean";
  // Integer fields take a number by its spelling: 12.0, -0 and 1e3 are refused although their
  // values are whole. A plain run of digits that is too large gets the range message instead.
  // Names must match exactly, including case and blanks; a near miss earns a suggestion but is not
  // accepted.
  const std::vector<Case> cases = {
      {R"({"serial": 12.0})", "field serial expects an integer, got \"12.0\""},
      {R"({"serial": -0})", "field serial expects an integer, got \"-0\""},
      {R"({"price": 1e3})", "field price expects an integer, got \"1e3\""},
      {R"({"price": "1e3"})", "field price expects an integer, got \"1e3\""},
      {R"({"serial": 99999999999999999999})",
       "field serial takes 0 to 65535, got 99999999999999999999"},
      {R"({"serial": 1e400})", "field serial expects an integer, got \"1e400\""},
      {R"({"serial": null})", "field \"serial\" " + notAField},
      {R"({"car_name": {"a": 1}})", "field \"car_name\" " + notAField},
      {R"({"car_name": []})", "field \"car_name\" " + notAField},
      {deepObject, "field \"car_name\" " + notAField},
      {R"({"entry": 5, "serial": "1"})", "\"entry\" must be a string"},
      {R"({"entry": null})", "\"entry\" must be a string"},
      {R"({"hp ": "1"})", "unknown field \"hp \"; run trakker fedata fields; did you mean hp?"},
      {R"({"Car_Name": "x"})",
       "unknown field \"Car_Name\"; run trakker fedata fields; did you mean car_name?"},
      // The first error in byte order of the names ends the import.
      {R"({"serial": "x", "bonus": "maybe"})", "field bonus expects yes or no, got \"maybe\""},
      {R"({"car_name": "a\u0000b"})", "field car_name must not contain a NUL byte"},
      // An object naming an entry cannot go into a loose record.
      {R"({"entry": "fedata.eng", "serial": "1"})",
       "JSON entry \"fedata.eng\" does not match the selected entry \"\""},
      {"", "invalid JSON: ", true},
      {R"({"serial": 1)", "invalid JSON: ", true},
      {R"({"serial": 0x10})", "invalid JSON: ", true},
      {"{\"car_name\": \"a\nb\"}", "invalid JSON: ", true},
      {deep, "invalid JSON: ", true},
      {"12", "JSON must be an object or an array of objects"},
      {R"("text")", "JSON must be an object or an array of objects"},
      {"null", "JSON must be an object or an array of objects"},
      {"true", "JSON must be an object or an array of objects"},
      {"[]", "JSON array is empty"},
      {R"([{"entry": "fedata.eng"}, 5])", "JSON entry 1 must be an object"},
      {deepClosed, "JSON entry 0 must be an object"},
      {R"([{"entry": "fedata.eng", "serial": [1]}])",
       "JSON entry 0: field \"serial\" " + notAField},
      {R"([{"entry": 1}])", "JSON entry 0: \"entry\" must be a string"},
  };
  // One folder serves all cases because none of them may write anything. If one did, the
  // comparison at the end of its own round would report it.
  TempDir dir;
  writeText(dir.path() / "loose.fedata", fedataRecordReordered(fedataTemplateBlock()));
  const Files before = folderFiles(dir.path());
  for (const Case& c : cases) {
    // The deeply nested inputs are 100000 characters and more, so the trace shows no more than the
    // first 80.
    SCOPED_TRACE(c.json.substr(0, 80));
    const RunResult result = fedata(dir, {"import", "loose.fedata"}, c.json);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    if (c.prefixOnly) {
      EXPECT_TRUE(result.err.starts_with("error: " + c.error)) << result.err;
      // "error: " takes 7 characters and the final newline 1, which makes 8. A longer message
      // means that some wording of the reader's own follows the prefix.
      EXPECT_GT(result.err.size(), c.error.size() + 8) << result.err;
      // The first newline must be the last character, so the message stays on a single line even
      // when the offending JSON contains a line break.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    } else {
      EXPECT_EQ(result.err, "error: " + c.error + "\n");
    }
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), before), "");
  }
}

TEST(FedataImport, ReadsJsonFromAFileOrStandardInput) {
  const std::string input = fedataRecordReordered(fedataTemplateBlock());
  const std::string serial4 = fedataRecord(withSerial(fedataTemplateBlock(), 4));
  struct Case {
    std::vector<std::string> words;
    std::string stdinText;
    // The complete folder after the run, inputs included. Listing "in.json" here has a second
    // effect: the loop below creates that file for the case.
    Files expected;
    std::string message;
  };
  const std::string inJson = "{\"serial\": 4}";
  // Leaving out the JSON word and giving "-" must both read standard input. In the case with
  // in.json, standard input offers serial 9 and the file serial 4, so the resulting 4 shows which
  // source was used.
  const std::vector<Case> cases = {
      {{"loose.fedata"},
       inJson,
       {{"loose.fedata", serial4}},
       "imported 1 field(s) into 1 fedata entry in loose.fedata\n"},
      {{"loose.fedata", "-"},
       inJson,
       {{"loose.fedata", serial4}},
       "imported 1 field(s) into 1 fedata entry in loose.fedata\n"},
      // A file named as the second word wins over standard input.
      {{"loose.fedata", "in.json"},
       "{\"serial\": 9}",
       {{"loose.fedata", serial4}, {"in.json", inJson}},
       "imported 1 field(s) into 1 fedata entry in loose.fedata\n"},
      {{"-o", "out.fedata", "loose.fedata", "in.json"},
       "",
       {{"loose.fedata", input}, {"in.json", inJson}, {"out.fedata", serial4}},
       "imported 1 field(s) into 1 fedata entry in out.fedata\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words));
    TempDir dir;
    writeText(dir.path() / "loose.fedata", input);
    // The file is created just for the cases that list it, so the folder comparison also confirms
    // that an import leaves its JSON file alone.
    if (c.expected.contains("in.json")) writeText(dir.path() / "in.json", inJson);
    std::vector<std::string> command = {"import"};
    command.insert(command.end(), c.words.begin(), c.words.end());
    const RunResult result = fedata(dir, command, c.stdinText);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.message);
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), c.expected), "");
  }

  TempDir dir;
  writeText(dir.path() / "loose.fedata", input);
  const Files before = folderFiles(dir.path());
  // A missing JSON file or record file is named in the error.
  for (const auto& [words, missing] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"import", "loose.fedata", "nope.json"}, "nope.json"},
           {{"import", "missing.fedata", "-"}, "missing.fedata"}}) {
    SCOPED_TRACE(join(words));
    const RunResult result = fedata(dir, words, inJson);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
    // Only the file's name is looked for, so the rest of the message may be worded freely.
    EXPECT_NE(result.err.find(missing), std::string::npos) << result.err;
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), before), "");
  }
  // The JSON is checked before the record file is read.
  const RunResult early = fedata(dir, {"import", "missing.fedata"}, "[]");
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(early.err, "error: JSON array is empty\n");
}

TEST(FedataImport, MatchesObjectsToTheRecordsOfAnArchive) {
  // Three language records in layouts the program does not write, so that
  // every record it rewrites shows.
  const std::string fce = std::string("FCE\0\x01", 5);
  const std::string readme = "readme\n";
  const std::map<std::string, std::uint16_t> serials = {{"eng", 1}, {"fre", 3}, {"ger", 2}};
  // The last argument selects the layout: false gives the reordered form the inputs are made of,
  // true the form expected after an import. Two records with equal values but different flags
  // therefore differ in bytes, which reveals a rewrite that changed no value. Slot 40 holds the
  // tenth color, with ü as the single byte FC.
  const auto record = [](const std::string& language, std::uint16_t serial, bool rewritten) {
    const std::string block = withSerial(fedataTemplateBlock(), serial);
    const Texts texts = {{2, "Car " + language}, {40, "Gr\xFCn"}};
    return rewritten ? fedataRecord(block, texts) : fedataRecordReordered(block, texts);
  };
  // The archive with the given records rewritten with a new serial.
  const auto archive = [&](const std::map<std::string, std::uint16_t>& rewritten) {
    // The entries keep one fixed order, and a language missing from the map keeps its original
    // record and layout. So archive({}) is the input itself, and {"fre", 3} describes a French
    // record that was written again with its old serial. English stands last, so selecting it by
    // default cannot be a matter of position.
    std::vector<std::pair<std::string, std::string>> entries = {{"car.fce", fce}};
    for (const std::string language : {"fre", "ger", "eng"}) {
      const auto it = rewritten.find(language);
      entries.emplace_back("fedata." + language, it == rewritten.end()
                                                     ? record(language, serials.at(language), false)
                                                     : record(language, it->second, true));
    }
    entries.emplace_back("readme.txt", readme);
    return makeArchive(entries);
  };
  const std::string input = archive({});
  const std::string loose = record("loose", 9, false);

  // Fields are counted once for each record they go into: serial and color_10 sent to three
  // records make 6. The color counts too, although its new value equals the old one. With an
  // array, the records not named add to the number of records but not to the fields.
  const auto inCar = [](int fields, int records) {
    return "imported " + std::to_string(fields) + " field(s) into " + std::to_string(records) +
           " fedata " + (records == 1 ? "entry" : "entries") + " in car.viv\n";
  };
  // The second name is in capitals while the archive holds "fedata.ger": entries are matched
  // without regard to case. Further cases add folders with a slash or a backslash in front, which
  // do not matter either.
  const std::string twoObjects =
      R"([{"entry": "fedata.eng", "serial": "10"}, {"entry": "FEDATA.GER", "serial": "20"}])";
  struct Success {
    std::vector<std::string> words;
    std::string json;
    Files changed;  // files that differ from the inputs afterwards
    std::string message;
  };
  const std::vector<Success> successes = {
      {{"-lang", "ger", "car.viv"},
       R"({"entry": "fedata.ger", "serial": "30"})",
       {{"car.viv", archive({{"ger", 30}})}},
       inCar(1, 1)},
      {{"car.viv", "-lang", "GER"},
       R"({"entry": "FEDATA.GER", "serial": "30"})",
       {{"car.viv", archive({{"ger", 30}})}},
       inCar(1, 1)},
      {{"-entry", "fedata.ger", "car.viv"},
       R"({"entry": "x/fedata.ger", "serial": "30"})",
       {{"car.viv", archive({{"ger", 30}})}},
       inCar(1, 1)},
      {{"car.viv"}, R"({"serial": "40"})", {{"car.viv", archive({{"eng", 40}})}}, inCar(1, 1)},
      // One object under -lang all goes into every record; its entry is ignored.
      {{"-lang", "all", "car.viv"},
       R"({"entry": "fedata.spa", "serial": "40", "color_10": "Gr\u00fcn"})",
       {{"car.viv", archive({{"eng", 40}, {"fre", 40}, {"ger", 40}})}},
       inCar(6, 3)},
      // An array goes by entry names; records it does not name are written
      // again with their values.
      {{"car.viv"},
       twoObjects,
       {{"car.viv", archive({{"eng", 10}, {"fre", 3}, {"ger", 20}})}},
       inCar(2, 3)},
      {{"-lang", "All", "car.viv", "-o", "out.viv"},
       twoObjects,
       {{"out.viv", archive({{"eng", 10}, {"fre", 3}, {"ger", 20}})}},
       "imported 2 field(s) into 3 fedata entries in out.viv\n"},
      {{"car.viv"},
       R"([{"entry": "x/fedata.ger", "serial": "20"}, {"entry": "a\\Fedata.Eng", "serial": "10"}])",
       {{"car.viv", archive({{"eng", 10}, {"fre", 3}, {"ger", 20}})}},
       inCar(2, 3)},
      // An entry named twice gets both objects in order.
      {{"car.viv"},
       R"([{"entry": "fedata.eng", "serial": "10"}, {"entry": "fedata.eng", "serial": "11"}])",
       {{"car.viv", archive({{"eng", 11}, {"fre", 3}, {"ger", 2}})}},
       inCar(2, 3)},
  };
  for (const Success& c : successes) {
    SCOPED_TRACE(join(c.words) + " " + c.json);
    // A fresh folder for each case, since most of them overwrite car.viv and the next one needs
    // the original input.
    TempDir dir;
    writeFiles(dir, {{"car.viv", input}, {"loose.fedata", loose}});
    std::vector<std::string> command = {"import"};
    command.insert(command.end(), c.words.begin(), c.words.end());
    const RunResult result = fedata(dir, command, c.json);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.message);
    Files expected = c.changed;
    // try_emplace adds the input only where the case lists no changed version. With -o out.viv,
    // car.viv is not listed and so must still hold its original bytes.
    expected.try_emplace("car.viv", input);
    expected.try_emplace("loose.fedata", loose);
    EXPECT_EQ(filesDifference(folderFiles(dir.path()), expected), "");
  }

  struct Failure {
    std::vector<std::string> words;
    std::string json;
    std::string error;
  };
  // An array distributes itself by entry names, so it conflicts with a flag that picks a single
  // record, while -lang all is accepted. In an array each object needs an "entry" that the archive
  // holds; for a single object the name is optional, but it must agree with the selected record
  // when given.
  const std::vector<Failure> failures = {
      {{"car.viv"},
       R"({"entry": "fedata.ger", "serial": "30"})",
       "JSON entry \"fedata.ger\" does not match the selected entry \"fedata.eng\""},
      {{"-lang", "eng", "car.viv"},
       twoObjects,
       "a JSON array of entries cannot be combined with -entry or -lang EXT"},
      {{"car.viv", "-entry", "fedata.eng"},
       twoObjects,
       "a JSON array of entries cannot be combined with -entry or -lang EXT"},
      {{"car.viv"},
       R"([{"entry": "fedata.eng", "serial": "10"}, {"serial": "20"}])",
       "JSON entry 1 needs an \"entry\" name when importing several languages"},
      {{"-lang", "all", "car.viv"},
       R"([{"entry": "fedata.eng", "serial": "10"}, {"entry": "fedata.spa", "serial": "20"}])",
       "JSON entry \"fedata.spa\" is not a fedata language entry of the archive"},
      // A later object fails after earlier ones were applied in memory.
      {{"car.viv"},
       R"([{"entry": "fedata.eng", "serial": "10"}, {"entry": "fedata.ger", "serial": "70000"}])",
       "field serial takes 0 to 65535, got 70000"},
      {{"loose.fedata"}, twoObjects, "loose.fedata is not a VIV archive; -lang all requires one"},
      {{"loose.fedata", "-lang", "eng"},
       R"({"serial": "5"})",
       "loose.fedata is not a VIV archive; -entry and -lang require one"},
  };
  TempDir dir;
  writeFiles(dir, {{"car.viv", input}, {"loose.fedata", loose}});
  for (const Failure& c : failures) {
    SCOPED_TRACE(join(c.words) + " " + c.json);
    std::vector<std::string> command = {"import"};
    command.insert(command.end(), c.words.begin(), c.words.end());
    const RunResult result = fedata(dir, command, c.json);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + c.error + "\n");
    // Checks the archive as well as the loose file. For the array whose second serial is 70000
    // this means that the first object's serial 10 must not have reached the disk.
    EXPECT_EQ(filesDifference(folderFiles(dir.path()),
                              (Files{{"car.viv", input}, {"loose.fedata", loose}})),
              "");
  }
}

TEST(FedataImport, AnUnchangedExportComesBackAsItWas) {
  // Every byte of the fixed block carries a value, among them some that the
  // shown texts carry only lossily: bits 1 to 3 of byte 890, an unnamed police
  // nibble, roof code 3 and a car ID padded with a blank.
  std::string block = fedataTemplateBlock();
  // Multiplying by the odd number 37 runs through all 256 byte values in any 256 neighboring
  // offsets, so the fields get varied contents; offset 1 gets 0x30 and offset 2 gets 0x55. Byte 0
  // keeps the template's value. The loop must run before the patches below, or it would overwrite
  // them.
  for (std::size_t i = 1; i < 958; ++i) block[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  putAt(block, 274, std::string("AB \0", 4));
  // Bit 1 is set and the police nibble is 0, which exports as "no". The exported texts do not
  // carry that bit, so it has to be kept from the existing record.
  putAt(block, 890, "\x02");
  putAt(block, 891, "\xff");  // roof code 3, DLC, not upgradable, other bits set
  std::string looseBlock = block;
  putAt(looseBlock, 890, "\x3f");  // police nibble 0x30 has no name
  // Texts that careless handling would alter: blanks at both ends, a control character, a line
  // break of two characters, a long run, and single bytes above 7F that must pass through UTF-8
  // and back.
  const Texts texts = {{0, "Zelk \xE9\xFF"},  {2, "Say \"hi\" <&> \\\t\x01 "},
                       {3, " 12,000 "},       {22, std::string(300, 'g')},
                       {30, "line\r\nbreak"}, {40, "\x85"}};

  const std::string gerBlock = withSerial(fedataTemplateBlock(), 77);
  const std::string fce = std::string("FCE\0\x01\x02", 6);
  const std::string readme = "keep\r\n";
  const auto archive = [&](const std::string& eng, const std::string& ger) {
    return makeArchive(
        {{"car.fce", fce}, {"fedata.eng", eng}, {"data/readme.txt", readme}, {"fedata.ger", ger}});
  };

  TempDir dir;
  writeFiles(dir, {{"car.viv", archive(fedataRecordReordered(block, texts),
                                       fedataRecordReordered(gerBlock, {{2, "Degen"}}))},
                   {"loose.fedata", fedataRecordReordered(looseBlock, texts)}});

  RunResult result = fedata(dir, {"export", "-lang", "all", "-o", "all.json", "car.viv"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The JSON is applied to the same archive it was exported from. This matters because values the
  // texts show only in part can be kept solely by comparing them with the record already there.
  result = fedata(dir, {"import", "-lang", "all", "-o", "out.viv", "car.viv", "all.json"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Each of the two objects carries 74 fields, which makes 148; the import of the loose record
  // further down reports 74. A new exported field changes both numbers.
  EXPECT_EQ(result.out, "imported 148 field(s) into 2 fedata entries in out.viv\n");
  // The values must match the input exactly, but the records are expected in the program's own
  // layout, since the import writes them again even when nothing was edited.
  EXPECT_EQ(
      bytesDifference(readText(dir.path() / "out.viv"),
                      archive(fedataRecord(block, texts), fedataRecord(gerBlock, {{2, "Degen"}}))),
      "");

  // A real edit changes only the bytes of its field.
  std::string json = readText(dir.path() / "all.json");
  const std::string unedited = "\"police\": \"no\"";
  // find() stops at the first match. The English object comes first in the exported array, so the
  // edit lands in that record. The ASSERT is needed because replace() throws when the position is
  // npos.
  const std::size_t police = json.find(unedited);
  ASSERT_NE(police, std::string::npos);
  json.replace(police, unedited.size(), "\"police\": \"yes\"");
  writeText(dir.path() / "edited.json", json);
  result = fedata(dir, {"import", "-o", "edited.viv", "car.viv", "edited.json"});
  EXPECT_EQ(result.status, 0) << result.err;
  std::string edited = block;
  // The police code 1 enters the high half while bit 1 stays: 0x02 becomes 0x12. The other lossy
  // values of the record, which the JSON still shows unchanged, must stay too.
  putAt(edited, 890, "\x12");
  EXPECT_EQ(
      bytesDifference(readText(dir.path() / "edited.viv"),
                      archive(fedataRecord(edited, texts), fedataRecord(gerBlock, {{2, "Degen"}}))),
      "");

  result = fedata(dir, {"export", "loose.fedata", "-o", "loose.json"});
  ASSERT_EQ(result.status, 0) << result.err;
  // This import overwrites loose.fedata in the program's own layout, and the import of spelled
  // numbers below starts from that result.
  result = fedata(dir, {"import", "loose.fedata"}, readText(dir.path() / "loose.json"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "imported 74 field(s) into 1 fedata entry in loose.fedata\n");
  EXPECT_EQ(bytesDifference(readText(dir.path() / "loose.fedata"), fedataRecord(looseBlock, texts)),
            "");

  // Numbers count as shown when they are the same integer in another spelling.
  const auto byteAt = [&](std::size_t offset) {
    // The cast matters where char is signed: a byte such as 0x86 would otherwise turn negative and
    // spoil the combined serial.
    return static_cast<std::uint8_t>(looseBlock[offset]);
  };
  char spelled[96];
  // Builds the stored numbers in hexadecimal and octal. Bytes 798 and 799 are 0x61 and 0x86, which
  // read little-endian as 0x8661, and byte 924 is 0x97, written 0o227. These two fields must leave
  // the record as it is, though they still count toward the 3 imported.
  std::snprintf(spelled, sizeof spelled,
                R"j({"serial": "0x%X", "rating_overall_3": "0o%o", "car_id": "XY"})j",
                byteAt(798) | byteAt(799) << 8, byteAt(924));
  result = fedata(dir, {"import", "loose.fedata"}, spelled);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "imported 3 field(s) into 1 fedata entry in loose.fedata\n");
  std::string numbers = looseBlock;
  // The car ID really changes, so the new text fills the four bytes with zeros after it. The
  // padding blank of "AB " is kept just as long as the ID comes back as shown.
  putAt(numbers, 274, std::string("XY\0\0", 4));
  EXPECT_EQ(bytesDifference(readText(dir.path() / "loose.fedata"), fedataRecord(numbers, texts)),
            "");
}

}  // namespace
