// The car profile: issues of whole archives built in memory, the fedata and
// parameter text checks on hostile records, and the report's JSON form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bytes.hpp"
#include "fedata/fedata.hpp"
#include "resources/project/project.hpp"
#include "resources/textures/tga.hpp"
#include "tests/support/carp_fixtures.hpp"
#include "validation/car.hpp"
#include "viv/viv.hpp"

namespace validation {

// Has to stand in the namespace of Issue: GoogleTest finds it by argument-dependent lookup when a
// comparison of issue lists fails, and then prints each issue in this form.
void PrintTo(const Issue& issue, std::ostream* out) {
  *out << "{" << issue.Entry << ", " << issue.Severity << ", " << issue.Message << "}";
}

}  // namespace validation

namespace {

using common::ByteVector;
using validation::Issue;
using validation::Report;

// Copies by length, so NUL bytes inside the view survive. A plain literal with an inner NUL is cut
// at that NUL before it gets here; such texts need an explicit length or the s suffix.
ByteVector bytesOf(std::string_view text) {
  return ByteVector(text.begin(), text.end());
}

// The smallest sound FCE4 model: a header with the version word, no parts, no
// geometry.
ByteVector model() {
  ByteVector data(0x2038);
  common::writeLittleEndian32(data.data(), 0x00101014);
  return data;
}

ByteVector texture(int width, int height) {
  resources::tgaImage image{.Width = width, .Height = height};
  // Four bytes a pixel, so texture(4, 2) holds 32. The widening comes before the product, which is
  // therefore computed as size_t and not as int.
  image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return resources::encodeTGA(image);
}

// A CRDl engine curve table with one curve right behind its header.
ByteVector curves() {
  ByteVector data(0x168 + 512);
  std::ranges::copy(std::string_view("CRDl"), data.begin());
  common::writeLittleEndian16(&data[4], 2);
  // The field at byte 296 holds a distance from itself: 0x168 - 296 = 64, and 296 + 64 = 360 is
  // where the header ends and the 512 bytes of the curve begin.
  common::writeLittleEndian32(&data[296], 0x168 - 296);
  return data;
}

// Performance data whose serial and class are those of record().
ByteVector parameters() {
  using namespace testing_support;
  return bytesOf(carpText(withCarpValue(withCarpValue(zelkCarpLines(), 0, "0"), 1, "0")));
}

// The tests patch this record in place: byte 958 carries the text count, and the table of 41
// four-byte offsets runs from byte 960 up to 1124.
ByteVector record() {
  return fedata::New().Bytes();
}

using Entries = std::vector<std::pair<std::string, ByteVector>>;

// Keeps the order of the entries and any repeated names, since the tests depend on both: issues
// are compared in order, and duplicates must reach the check.
viv::File archive(const Entries& entries) {
  viv::File file;
  for (const auto& [name, data] : entries) {
    file.Entries.push_back(viv::Entry{name, common::SharedBytes::own(data)});
  }
  return file;
}

// Uses EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a value. A
// refused call is recorded as a failure and yields an empty report, so the caller can go on
// comparing.
Report check(const Entries& entries, std::int64_t maxTextureSize = 0) {
  auto report = validation::Check("car", archive(entries), maxTextureSize);
  EXPECT_TRUE(report) << report.error().message;
  return report ? *report : Report{};
}

Issue error(std::string entry, std::string message) {
  return {std::move(entry), "error", std::move(message)};
}

// The one warning these tests expect: an entry whose name selects no validator. It does not make a
// report invalid.
Issue warning(std::string entry) {
  return {std::move(entry), "warning", "format is preserved but has no CAR structural validator"};
}

// What the model validator finds in model() under this entry name: nothing
// once models are checked, an error while it has no parser for them.
std::vector<Issue> modelIssues(const std::string& entry) {
  // Asks the validator itself, with the texture limit off, so the expectations follow whatever it
  // says of model(). Each model entry adds one issue at most.
  const auto checked = resources::Validate("fce", model(), 0);
  if (checked) return {};
  return {error(entry, checked.error().message)};
}

// Concatenates in argument order, which matters because the lists are compared element by element.
std::vector<Issue> join(std::initializer_list<std::vector<Issue>> parts) {
  std::vector<Issue> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bool anyError(const std::vector<Issue>& issues) {
  return std::ranges::any_of(issues, [](const Issue& i) { return i.Severity == "error"; });
}

// Filed under car.fce although the archive has no such entry. A nested data/car.fce does not
// prevent it.
const Issue kNoPrimary = error("car.fce", "missing primary car.fce (or hel.fce for a helicopter)");
// Expected for "", "." and ".." and for names with a slash or a backslash. The entry's content is
// still judged after this error.
const std::string kNotFlat = "CAR resources must have flat, nonempty entry names";
// Falls on the later entry only; the first one with the name gets no such error.
const std::string kDuplicate = "duplicate entry name (case-insensitive)";

struct ArchiveCase {
  std::string name;
  Entries entries;
  // Entries that a validator looked at, whether they passed or not. Duplicates count again, and
  // entries that only get the warning do not count.
  std::int64_t checked;
  std::vector<Issue> issues;
};

// The expected order is by entry as stored, with an error about the name before those about the
// content. Issues about absent files come last, in the fixed order of the companion table and with
// lower-case names, whatever the order and case in the archive.
TEST(CarCheck, ReportsTheIssuesOfAnArchiveInOrder) {
  ByteVector shortCount = record();
  // One text short of the 41 that the check requires.
  shortCount[958] = 40;
  // Many rows start from hel.fce with hel00.tga, which meets the demand for a primary model and
  // its companion, so further issues come from the entries added to them. The bytes C5 BF are
  // U+017F, which Unicode case folding turns into "s"; the warning shows that the name is not
  // taken for fedata.spa. The length 18 in the carp2.txt row is 16 characters, the NUL and the x
  // behind it.
  const std::vector<ArchiveCase> cases = {
      {"a whole car",
       {{"car.fce", model()},
        {"car00.tga", texture(4, 2)},
        {"carp.txt", parameters()},
        {"fedata.eng", record()},
        {"engine.ctb", curves()}},
       5,
       modelIssues("car.fce")},
      {"a helicopter needs no car model",
       {{"hel.fce", model()}, {"hel00.tga", texture(2, 2)}},
       2,
       modelIssues("hel.fce")},
      {"a helicopter without its texture",
       {{"hel.fce", model()}},
       1,
       join({modelIssues("hel.fce"), {error("hel00.tga", "required by hel.fce")}})},
      {"no primary model", {{"car00.tga", texture(1, 1)}}, 1, {kNoPrimary}},
      {"the same name in another case is checked twice",
       {{"car.fce", model()},
        {"CAR.FCE", model()},
        {"Car00.TGA", texture(1, 1)},
        {"CarP.txt", parameters()}},
       4,
       join({modelIssues("car.fce"), {error("CAR.FCE", kDuplicate)}, modelIssues("CAR.FCE")})},
      {"a nested model is checked but is no primary",
       {{"data/car.fce", model()}},
       1,
       join({{error("data/car.fce", kNotFlat)}, modelIssues("data/car.fce"), {kNoPrimary}})},
      {"names that are not flat",
       {{"hel.fce", model()},
        {"hel00.tga", texture(1, 1)},
        {"", {}},
        {".", {}},
        {"..", {}},
        {"art\\hel00.tga", texture(1, 1)},
        {"x.tga/y", {}}},
       3,
       join({modelIssues("hel.fce"),
             {error("", kNotFlat), warning(""), error(".", kNotFlat), warning("."),
              error("..", kNotFlat), warning(".."), error("art\\hel00.tga", kNotFlat),
              error("x.tga/y", kNotFlat), warning("x.tga/y")}})},
      {"entries without a validator only warn",
       {{"hel.fce", model()},
        {"hel00.tga", texture(1, 1)},
        {"readme.txt", bytesOf("hi")},
        {"README.TXT", bytesOf("hi")},
        {"fedata.xyz", record()},
        {"fedata.\xC5\xBFpa", record()},
        {"carp", {}}},
       2,
       join({modelIssues("hel.fce"),
             {warning("readme.txt"), error("README.TXT", kDuplicate), warning("README.TXT"),
              warning("fedata.xyz"), warning("fedata.\xC5\xBFpa"), warning("carp")}})},
      {"broken entries of every checked kind",
       {{"hel.fce", model()},
        {"hel00.tga", texture(1, 1)},
        {"FEDATA.GER", shortCount},
        {"fedata.swe", {}},
        {"carp2.txt", bytesOf(std::string_view("Serial Number(0)\0x", 18))},
        {"engine.v2.LTB", bytesOf("CRDl")}},
       6,
       join({modelIssues("hel.fce"),
             {error("FEDATA.GER", "ZELK fedata needs 41 strings; got 40"),
              error("fedata.swe", fedata::Parse({}).error().message),
              error("carp2.txt",
                    "expected ZELK CARP parameter text beginning with Serial Number(0)"),
              error("engine.v2.LTB",
                    "expected CRDl engine curve table with a 0x168-byte header")}})},
      {"every model asks for its companions in table order",
       {{"CAR3.FCE", model()},
        {"car2.fce", model()},
        {"car1.fce", model()},
        {"dash.fce", model()},
        {"hel.fce", model()},
        {"car.fce", model()}},
       6,
       join(
           {modelIssues("CAR3.FCE"),
            modelIssues("car2.fce"),
            modelIssues("car1.fce"),
            modelIssues("dash.fce"),
            modelIssues("hel.fce"),
            modelIssues("car.fce"),
            {error("car00.tga", "required by car.fce"), error("carp.txt", "required by car.fce"),
             error("hel00.tga", "required by hel.fce"), error("dash00.tga", "required by dash.fce"),
             error("car100.tga", "required by car1.fce"),
             error("car200.tga", "required by car2.fce"),
             error("car300.tga", "required by car3.fce")}})},
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Report report = check(c.entries);
    EXPECT_EQ(report.Profile, "car");
    EXPECT_EQ(report.Checked, c.checked);
    EXPECT_EQ(report.Issues, c.issues);
    // Derived from the expected issues and not stored in the row, because modelIssues can add an
    // error to any row with a model.
    EXPECT_EQ(report.Valid, !anyError(c.issues));
  }
}

TEST(CarCheck, RefusesABadCallBeforeLookingAtTheArchive) {
  // Would give issues of its own, with its nested name and empty model, so a plain refusal shows
  // that the arguments are judged first.
  const viv::File broken = archive({{"data/car.fce", {}}});
  const std::vector<std::pair<std::string, std::string>> profiles = {
      {"CAR", "unknown validation profile \"CAR\" (available: car)"},
      {"", "unknown validation profile \"\" (available: car)"},
      {"car\n", "unknown validation profile \"car\\n\" (available: car)"},
  };
  for (const auto& [profile, message] : profiles) {
    // The limit is wrong here as well, so the message also shows that the profile is judged before
    // the limit. Profile names match exactly, and the message quotes them with control characters
    // escaped.
    const auto report = validation::Check(profile, broken, -1);
    ASSERT_FALSE(report) << profile;
    EXPECT_EQ(report.error().message, message);
  }
  const auto negative = validation::Check("car", broken, -1);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().message, "max-texture-size cannot be negative");
}

TEST(CarCheck, AppliesTheTextureLimitOnlyWhenAboveZero) {
  const Entries entries = {{"hel.fce", model()}, {"hel00.tga", texture(300, 2)}};
  // 0 turns the limit off, and 300 passes because a side may equal the limit.
  for (const std::int64_t limit : {0, 300, 301}) {
    EXPECT_EQ(check(entries, limit).Issues, modelIssues("hel.fce")) << limit;
  }
  // One side over the limit is enough: 300 exceeds 256 while the height is only 2.
  EXPECT_EQ(check(entries, 256).Issues,
            join({modelIssues("hel.fce"), {error("hel00.tga", "texture 300x2 exceeds 256x256")}}));
}

TEST(ParameterText, NeedsTheFirstParameterAndNoInnerNul) {
  using namespace std::string_literals;
  // NULs at the end are accepted as padding, but one with other bytes after it is not. The opening
  // words must be complete and in this case. The s suffix keeps the NULs in the strings.
  const std::vector<std::pair<std::string, bool>> texts = {
      {"Serial Number(0)", true},
      {"Serial Number(0)\n12\n\0\0\0"s, true},
      {"Serial Number(0)\0\n12\0"s, false},
      {"Serial Number(0"s, false},
      {"Serial Number(0"s + "\0\0"s, false},
      {"serial number(0)\n12", false},
      {"\0\0"s, false},
      {"", false},
  };
  for (const auto& [text, sound] : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const Report report =
        check({{"hel.fce", model()}, {"hel00.tga", texture(1, 1)}, {"CARPET.TXT", bytesOf(text)}});
    std::vector<Issue> expected = modelIssues("hel.fce");
    if (!sound) {
      expected.push_back(
          error("CARPET.TXT", "expected ZELK CARP parameter text beginning with Serial Number(0)"));
    }
    EXPECT_EQ(report.Issues, expected);
    // The same for sound and broken texts: the name CARPET.TXT alone brings the parameter check
    // into play.
    EXPECT_EQ(report.Checked, 3);
  }
}

TEST(Fedata, NamesAreFedataAndASupportedLanguage) {
  for (const std::string_view language : {"eng", "bri", "fre", "ger", "ita", "spa", "swe"}) {
    EXPECT_TRUE(validation::isFedata("fedata." + std::string(language))) << language;
  }
  // Near misses. The upper-case name is refused here although the archive check treats FEDATA.GER
  // as fedata, so isFedata expects a name already in lower case.
  for (const std::string name : {"fedata.", "fedata", "fedata.xyz", "fedata.engx", "fedata.en",
                                 "xfedata.eng", "data/fedata.eng", "fedata.eng ", "FEDATA.ENG"}) {
    EXPECT_FALSE(validation::isFedata(name)) << name;
  }
}

// Index runs from 0 to 40 and is not checked; offset 40 fills bytes 1120 to 1123.
void setOffset(ByteVector& data, std::size_t index, std::uint32_t offset) {
  common::writeLittleEndian32(&data[960 + 4 * index], offset);
}

struct FedataCase {
  std::string name;
  ByteVector data;
  // Empty when the record is sound.
  std::string message;
};

// Offsets are good from 1123 to the last byte of the record. Byte 1123 still belongs to the table,
// but it is the high byte of offset 40, which is zero for small offsets, and so can serve as an
// empty text.
TEST(Fedata, EveryTextMustLieInsideTheRecordWithItsTerminator) {
  const ByteVector sound = record();
  const auto size = static_cast<std::uint32_t>(sound.size());
  // Each change works on its own copy, so no row sees the damage of another.
  const auto changed = [&](auto change) {
    ByteVector data = sound;
    change(data);
    return data;
  };
  fedata::File lettered = fedata::New();
  // Letters keep the offset of text 40 inside the record once the final NUL is cut off. An empty
  // text would then start at the record's end, which is a different row.
  lettered.texts[40] = "ab";
  ByteVector unterminated = lettered.Bytes();
  unterminated.pop_back();

  const std::vector<FedataCase> cases = {
      {"a fresh record", sound, ""},
      {"an empty text at the table's last byte",
       changed([](ByteVector& d) { setOffset(d, 7, 1123); }), ""},
      {"a text that is the record's final NUL",
       changed([&](ByteVector& d) { setOffset(d, 3, size - 1); }), ""},
      {"a text behind the record, which parsing reads as empty",
       changed([&](ByteVector& d) { setOffset(d, 5, size + 10); }),
       "fedata string 5 has an invalid offset or lacks a NUL terminator"},
      {"a text at the record's end", changed([&](ByteVector& d) { setOffset(d, 9, size); }),
       "fedata string 9 has an invalid offset or lacks a NUL terminator"},
      {"a text inside the offset table", changed([](ByteVector& d) { setOffset(d, 0, 1122); }),
       "fedata string 0 has an invalid offset or lacks a NUL terminator"},
      {"a text in the fixed block", changed([](ByteVector& d) { setOffset(d, 2, 0); }),
       "fedata string 2 has an invalid offset or lacks a NUL terminator"},
      {"the table's last byte when it is not zero", changed([](ByteVector& d) {
         // 0x01000000 is stored as 00 00 00 01, so byte 1123 becomes 1 and is no empty text any
         // more. Offset 40 is now out of range too, yet the message names text 4: the lowest bad
         // index is reported.
         setOffset(d, 4, 1123);
         setOffset(d, 40, 0x01000000);
       }),
       "fedata string 4 has an invalid offset or lacks a NUL terminator"},
      {"the huge offset alone", changed([](ByteVector& d) { setOffset(d, 40, 0xFFFFFFFF); }),
       "fedata string 40 has an invalid offset or lacks a NUL terminator"},
      {"a last text without its terminator", unterminated,
       "fedata string 40 has an invalid offset or lacks a NUL terminator"},
      {"40 texts", changed([](ByteVector& d) { d[958] = 40; }),
       "ZELK fedata needs 41 strings; got 40"},
      {"42 texts", changed([](ByteVector& d) { d[958] = 42; }),
       "ZELK fedata needs 41 strings; got 42"},
      {"no texts", changed([](ByteVector& d) { d[958] = 0; }),
       "ZELK fedata needs 41 strings; got 0"},
  };
  for (const FedataCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = validation::checkFedata(c.data);
    if (c.message.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
    } else {
      // ASSERT leaves the test here, so error() is not called on a successful result.
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().message, c.message);
    }
  }
}

TEST(Fedata, RecordsThatDoNotParseFailWithTheParserMessage) {
  const ByteVector sound = record();
  ByteVector badMagic = sound;
  badMagic[0] = 5;
  // Cut to nothing, to one byte less than the fixed 960, within the offset table, and to one byte
  // less than its end at 1124; the last one has its full length but a changed first byte.
  const std::vector<ByteVector> records = {
      {},
      ByteVector(sound.begin(), sound.begin() + 959),
      ByteVector(sound.begin(), sound.begin() + 1000),
      ByteVector(sound.begin(), sound.begin() + 1123),
      badMagic,
  };
  for (const ByteVector& data : records) {
    SCOPED_TRACE(data.size());
    const auto parsed = fedata::Parse(data);
    ASSERT_FALSE(parsed);
    const auto checked = validation::checkFedata(data);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message, parsed.error().message);
  }
}

TEST(ReportJson, WritesTheMembersInOrderAndAnEmptyIssueList) {
  EXPECT_EQ(
      validation::reportJSON(Report{.Profile = "car", .Valid = true, .Checked = 0, .Issues = {}}),
      "{\n"
      "  \"profile\": \"car\",\n"
      "  \"valid\": true,\n"
      "  \"checked\": 0,\n"
      "  \"issues\": []\n"
      "}\n");
  // The entry name mixes characters that are escaped for HTML (<, > and &) with the byte FF, which
  // is never valid in UTF-8 and comes out as the replacement character U+FFFD.
  const Report report{.Profile = "car",
                      .Valid = false,
                      .Checked = 12,
                      .Issues = {error("a<b>&\xFF.fce", "x \"y\""), warning("readme.txt")}};
  EXPECT_EQ(validation::reportJSON(report),
            "{\n"
            "  \"profile\": \"car\",\n"
            "  \"valid\": false,\n"
            "  \"checked\": 12,\n"
            "  \"issues\": [\n"
            "    {\n"
            "      \"entry\": \"a\\u003cb\\u003e\\u0026\\ufffd.fce\",\n"
            "      \"severity\": \"error\",\n"
            "      \"message\": \"x \\\"y\\\"\"\n"
            "    },\n"
            "    {\n"
            "      \"entry\": \"readme.txt\",\n"
            "      \"severity\": \"warning\",\n"
            "      \"message\": \"format is preserved but has no CAR structural validator\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

}  // namespace
