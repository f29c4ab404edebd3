// Resource projects through the package's public functions: the manifest,
// covering a resource with sections, extraction and packing with fixups, on
// engine curve tables shaped like the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/project/formats.hpp"
#include "resources/project/project.hpp"
#include "resources/project/refpack.hpp"
#include "tests/support/model_fixtures.hpp"
#include "tests/support/project_helpers.hpp"
#include "tests/support/sound_fixtures.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace {

using common::ByteVector;
using resources::files;

// A CRDl table: the 0x168-byte header with bytes that no field names, the
// pointers of the given curves, the curves themselves and some bytes behind.
struct Curve {
  // Index of the slot in the header's pointer table, 0 to 15. A larger index would write past the
  // table into the bytes behind the header.
  std::size_t pointer;
  // Position of the curve's first byte, counted from the start of the table and not from its slot.
  // It has to lie inside the file for a valid table; the refusal cases break this on purpose.
  std::size_t offset;
};

// Fills the table with a byte pattern first and then overwrites the magic, the version and the
// pointers. The pattern leaves non-zero bytes where no field is written, so a round trip that
// dropped or cleared unknown bytes would show up. The size must be at least 360, as the pointer
// slots end there (296 + 16 * 4).
ByteVector crdTable(const std::vector<Curve>& curves, std::size_t size) {
  ByteVector table(size);
  for (std::size_t i = 0; i < size; ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 3);
  table[0] = 'C', table[1] = 'R', table[2] = 'D', table[3] = 'l';
  common::writeLittleEndian16(&table[4], 2);
  // All 16 slots are cleared because the pattern would otherwise leave garbage pointers in them.
  // Zero marks a slot without a curve.
  for (std::size_t i = 0; i < 16; ++i) common::writeLittleEndian32(&table[296 + 4 * i], 0);
  for (const Curve& curve : curves) {
    const std::size_t at = 296 + 4 * curve.pointer;
    // A stored pointer is relative to its own slot. Slot 9 lies at 296 + 36 = 332, so a curve at
    // 1000 is stored as 668, and two slots sharing a curve hold different values. An offset below
    // the slot wraps around as an unsigned number.
    common::writeLittleEndian32(&table[at], static_cast<std::uint32_t>(curve.offset - at));
  }
  return table;
}

using testing_support::bytesOf;
using testing_support::text;

// Lists the names in the order the project iterates them. The expected lists are therefore written
// in byte order, with the dot of the manifest's name before the letters.
std::vector<std::string> names(const files& projectFiles) {
  std::vector<std::string> list;
  for (const auto& [name, content] : projectFiles) list.push_back(name);
  return list;
}

TEST(ResourceFormats, SupportedNames) {
  // Case doesn't matter, and one leading dot is accepted, so a file extension can be passed as it
  // is.
  for (const std::string name : {"fce", ".FSH", "Ctb", "ltb", "art", "bnk"}) {
    EXPECT_TRUE(resources::Supported(name)) << name;
  }
  // Only a single leading dot is dropped: a second one or a trailing one makes the name unknown,
  // and a dot alone leaves no name.
  for (const std::string name : {"", ".", "tga", "fsh.", "..fsh", "viv"}) {
    EXPECT_FALSE(resources::Supported(name)) << name;
  }
  // The commands and the help list the formats of the table: the resource
  // formats only, never an image that Validate merely checks.
  std::vector<std::string_view> listed;
  for (const resources::Format& format : resources::Formats()) listed.push_back(format.Name);
  // The order counts too, since the vectors are compared element by element.
  EXPECT_EQ(listed,
            (std::vector<std::string_view>{"fce", "fsh", "art", "bnk", "ctb", "ltb", "carp"}));
}

TEST(ResourceDigest, IsTheSha256InLowerCaseHex) {
  // Empty input is valid and has a digest of its own; it is not an error.
  EXPECT_EQ(resources::digest({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(resources::digest(bytesOf("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ResourceNames, ValidProjectNames) {
  // Two dots are harmless as part of a longer component. Only a component that consists of nothing
  // but one or two dots is refused.
  for (const std::string name : {"000_abcd.tga", "sub/file.bin", "a..b", "..a"}) {
    EXPECT_TRUE(resources::validProjectName(name)) << name;
  }
  // Covers absolute paths, empty components, climbing at the start, middle and end, a drive colon
  // and the backslash, so a name means the same on Windows as elsewhere.
  for (const std::string name :
       {"", ".", "/a", "a//b", "./a", "a/../b", "a/", "C:x", "a\\b", "../a", "..", "a/.", "a/.."}) {
    EXPECT_FALSE(resources::validProjectName(name)) << name;
  }
}

// The text is compared exactly, so member order, two-space indentation and the final newline are
// all fixed here. Reading the text back must give an equal manifest, which means a member left out
// has to return as its default.
TEST(ResourceManifest, WritesOptionalMembersOnlyWhenSetAndReadsAnyCase) {
  resources::project manifest;
  manifest.Version = 1;
  manifest.Format = "bnk";
  resources::section header{.File = "header.bin", .Offset = 0, .Size = 20, .Encoding = "raw"};
  // The header bytes 1, 2, 3 appear in the JSON as the Base64 text AQID, while the empty footer
  // leaves no member behind.
  resources::section sample{.File = "sample_000.wav",
                            .Offset = 20,
                            .Size = 8,
                            .Encoding = "wav",
                            .Header = {1, 2, 3},
                            .Footer = {},
                            .Audio = resources::pcm{1, 16, 22050}};
  manifest.Sections = {header, sample};
  // The second fixup sets no divisor, so its JSON has none; the first writes its divisor of 2.
  manifest.Fixups = {{.Position = 4, .Width = 4, .Endian = "big", .Target = 20, .Divisor = 2},
                     {.Position = 8, .Width = 2, .Endian = "little", .Target = 28}};
  const std::string json = resources::manifestJSON(manifest);
  EXPECT_EQ(json, R"({
  "version": 1,
  "format": "bnk",
  "sections": [
    {
      "file": "header.bin",
      "offset": 0,
      "size": 20,
      "encoding": "raw"
    },
    {
      "file": "sample_000.wav",
      "offset": 20,
      "size": 8,
      "encoding": "wav",
      "header": "AQID",
      "audio": {
        "channels": 1,
        "bits": 16,
        "sample_rate": 22050
      }
    }
  ],
  "fixups": [
    {
      "position": 4,
      "width": 4,
      "endian": "big",
      "target": 20,
      "divisor": 2
    },
    {
      "position": 8,
      "width": 2,
      "endian": "little",
      "target": 28
    }
  ]
}
)");
  const auto read = resources::readManifest(bytesOf(json));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, manifest);

  // Keys match whatever their case and order, and an unknown key is skipped together with its
  // nested value.
  const auto mixed = resources::readManifest(
      bytesOf(R"({"FORMAT": "fsh", "Compressed": true, "unknown": [1, {"x": 2}],
                  "Decoded_SHA256": "ab", "VERSION": 1})"));
  ASSERT_TRUE(mixed) << mixed.error().message;
  EXPECT_EQ(mixed->Format, "fsh");
  EXPECT_EQ(mixed->Version, 1);
  EXPECT_TRUE(mixed->Compressed);
  EXPECT_EQ(mixed->DecodedSHA, "ab");
  EXPECT_TRUE(mixed->Sections.empty());
}

TEST(ResourceManifest, RefusesWhatIsNotAManifest) {
  // Besides wrong types, two headers hold broken Base64: AQI is not a multiple of four characters,
  // and A=QI has its padding in the middle. The last text nests 100000 arrays, which must end in
  // an error and not exhaust the stack.
  for (const std::string& json : std::vector<std::string>{
           "", "[]", "{\"version\": \"1\"}", "{\"version\": 1.5}", "{\"sections\": {}}",
           "{\"sections\": [{\"header\": \"AQI\"}]}", "{\"sections\": [{\"header\": \"A=QI\"}]}",
           std::string(100000, '[') + std::string(100000, ']')}) {
    EXPECT_FALSE(resources::readManifest(bytesOf(json))) << json.substr(0, 40);
  }
}

TEST(ResourceCover, FillsGapsAndRefusesOverlaps) {
  const ByteVector data(100, 0);
  resources::project p;
  // The sections are given out of order: cover sorts them by offset before it looks for gaps. The
  // taken ranges are 10 to 30 and 60 to 70, which leaves gaps at 0, 30 and 70 of the 100 bytes.
  p.Sections = {{.File = "b", .Offset = 60, .Size = 10}, {.File = "a", .Offset = 10, .Size = 20}};
  ASSERT_TRUE(p.cover(data));
  std::vector<std::string> layout;
  for (const auto& s : p.Sections) {
    layout.push_back(s.File + "@" + std::to_string(s.Offset) + "+" + std::to_string(s.Size));
  }
  // A gap at the start becomes header.bin; other gaps are named after their offset in eight hex
  // digits, so 30 gives 0000001e and 70 gives 00000046.
  EXPECT_EQ(layout,
            (std::vector<std::string>{"header.bin@0+10", "a@10+20", "opaque_0000001e.bin@30+30",
                                      "b@60+10", "opaque_00000046.bin@70+30"}));

  // With no sections at all, the whole resource is one opaque file, not header.bin, although it
  // starts at 0.
  resources::project whole;
  ASSERT_TRUE(whole.cover(data));
  ASSERT_EQ(whole.Sections.size(), 1u);
  EXPECT_EQ(whole.Sections[0].File, "opaque_00000000.bin");

  resources::project overlapping;
  // The first section ends at 11 and the next starts at 10. One shared byte is enough, and the
  // error names the section that starts later.
  overlapping.Sections = {{.File = "first", .Offset = 0, .Size = 11},
                          {.File = "later", .Offset = 10, .Size = 5}};
  EXPECT_EQ(overlapping.cover(data).error().message, "invalid or overlapping section later");
  resources::project outside;
  // 90 + 11 = 101 is one byte past the end of the data.
  outside.Sections = {{.File = "tail", .Offset = 90, .Size = 11}};
  EXPECT_EQ(outside.cover(data).error().message, "invalid or overlapping section tail");
}

TEST(EngineCurves, ExtractOneSectionPerDistinctCurve) {
  // Pointers 0 and 5 share a curve, pointer 3 is empty, pointer 9 ends at the end.
  const ByteVector table = crdTable({{0, 400}, {5, 400}, {9, 1000}}, 1512);
  const auto projectFiles = resources::Extract("ctb", table);
  ASSERT_TRUE(projectFiles) << projectFiles.error().message;
  EXPECT_EQ(names(*projectFiles),
            (std::vector<std::string>{".zelkresource.json", "curve_00.json", "curve_09.json",
                                      "header.bin", "opaque_00000390.bin"}));
  const auto manifest = resources::readManifest(projectFiles->at(".zelkresource.json"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->Format, "ctb");
  // No fixups are needed: Pack refuses a curve that changes size, so the pointers kept in
  // header.bin stay right.
  EXPECT_TRUE(manifest->Fixups.empty());
  EXPECT_EQ(text(projectFiles->at("header.bin")),
            text(ByteVector(table.begin(), table.begin() + 400)));

  // Packing an untouched project has to return the table byte for byte, filler included.
  const auto packed = resources::Pack("ctb", *projectFiles);
  ASSERT_TRUE(packed) << packed.error().message;
  EXPECT_TRUE(*packed == table);
  // The same bytes always give the same project.
  EXPECT_TRUE(*resources::Extract("CTB", table) == *projectFiles);
}

TEST(EngineCurves, RefuseBrokenTables) {
  ByteVector wrongVersion = crdTable({{0, 400}}, 912);
  wrongVersion[4] = 3;
  ByteVector wrongMagic = crdTable({{0, 400}}, 912);
  wrongMagic[0] = 'l';
  struct Case {
    ByteVector table;
    std::string message;
  };
  // Each table breaks one rule. 359 zero bytes are one short of the header; 401 + 512 = 913 passes
  // the end of 912 bytes by one; offset 300 lies inside the header. In the last table both curves
  // fit the file, but 700 falls within the first curve, which runs to 912.
  const std::vector<Case> cases = {
      {ByteVector(359, 0), "ctb: expected CRDl engine curve table with a 0x168-byte header"},
      {wrongMagic, "ctb: expected CRDl engine curve table with a 0x168-byte header"},
      {wrongVersion, "ctb: unsupported CRDl version (expected 2)"},
      {crdTable({}, 912), "ctb: CRDl has no engine curves"},
      {crdTable({{2, 401}}, 912), "ctb: curve 2 points outside file"},
      {crdTable({{4, 300}}, 912), "ctb: curve 4 points outside file"},
      {crdTable({{0, 400}, {1, 700}}, 1212), "ctb: invalid or overlapping section curve_01.json"},
  };
  for (const Case& c : cases) {
    const auto projectFiles = resources::Extract("ctb", c.table);
    ASSERT_FALSE(projectFiles) << c.message;
    EXPECT_EQ(projectFiles.error().message, c.message);
  }
  // A pointer whose offset overflows 32 bits is outside too.
  ByteVector far = crdTable({{0, 400}}, 912);
  // Added to the slot position 296 in 32 bits, this pointer would wrap to 295 and look like a
  // place inside the file. The sum must be made in a wider type.
  common::writeLittleEndian32(&far[296], 0xFFFFFFFF);
  // Validate gives the bare message, while Extract puts the format's name in front of it.
  EXPECT_EQ(resources::Validate("ltb", far, 0).error().message, "curve 0 points outside file");
  EXPECT_TRUE(resources::Validate("ltb", crdTable({{0, 400}}, 912), 0));
  EXPECT_EQ(resources::Extract("tga", far).error().message,
            "tga: unsupported resource format \"tga\"");
}

// A valid project for the pack cases to damage. Its curves touch at 912, so there is no opaque
// file between them, and the 76 bytes after 1424 become the trailing one.
files ctbProject() {
  auto projectFiles = resources::Extract("ctb", crdTable({{0, 400}, {1, 912}}, 1500));
  // An EXPECT, because gtest's ASSERT macros return without a value and can't be used in a
  // function that returns one.
  EXPECT_TRUE(projectFiles);
  return *projectFiles;
}

// Starts from a project that packs, applies one edit per case and compares the whole message. The
// messages also fix which check comes first when an edit breaks more than one rule.
TEST(ResourcePack, RefusesProjectsThatDoNotAddUp) {
  struct Case {
    std::string name;
    std::function<void(files&)> edit;
    std::string message;
  };
  // Replaces the first match in the manifest's text. The searched text must be spelled as
  // manifestJSON writes it, spaces included; if it isn't found, replace throws std::out_of_range
  // and the case fails.
  const auto setManifest = [](files& f, std::string_view from, std::string_view to) {
    std::string json = text(f.at(".zelkresource.json"));
    json.replace(json.find(from), from.size(), to);
    f[".zelkresource.json"] = bytesOf(json);
  };
  // A project without a manifest is reported as a parse error of empty input, in the words of the
  // JSON library, so that expectation depends on the library's wording. A compressed ctb gets the
  // version and format message although both values are right.
  const std::vector<Case> cases = {
      {"stray file", [](files& f) { f["notes.txt"] = bytesOf("x"); },
       "unreferenced project file notes.txt"},
      {"no manifest", [](files& f) { f.erase(".zelkresource.json"); },
       ".zelkresource.json: invalid JSON: [json.exception.parse_error.101] parse error at line 1, "
       "column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', "
       "or "
       "a literal"},
      {"missing file", [](files& f) { f.erase("curve_01.json"); },
       "missing project file curve_01.json"},
      {"other format",
       [&](files& f) { setManifest(f, "\"format\": \"ctb\"", "\"format\": \"ltb\""); },
       "unsupported resource project version/format 1/\"ltb\" (expected ctb)"},
      {"compressed curves",
       [&](files& f) {
         setManifest(f, "\"format\": \"ctb\"", "\"format\": \"ctb\", \"compressed\": true");
       },
       "unsupported resource project version/format 1/\"ctb\" (expected ctb)"},
      {"climbing name",
       [&](files& f) {
         setManifest(f, "\"file\": \"curve_00.json\"", "\"file\": \"../curve_00.json\"");
       },
       "invalid project section \"../curve_00.json\""},
      {"same file twice",
       [&](files& f) {
         // This edit also leaves curve_01.json unreferenced, but the repeated name is reported
         // first.
         setManifest(f, "\"file\": \"curve_01.json\"", "\"file\": \"curve_00.json\"");
       },
       "invalid project section \"curve_00.json\""},
      {"longer curve",
       [](files& f) {
         std::string json = text(f.at("curve_00.json"));
         // Puts one more number before the closing bracket, so the curve has 513 values for a
         // section of 512 bytes.
         json.replace(json.rfind(']'), 1, ",\n  1\n]");
         f["curve_00.json"] = bytesOf(json);
       },
       "curve_00.json: changing section size is not supported (512 -> 513)"},
      {"curve value", [](files& f) { f["curve_00.json"] = bytesOf("[300]"); },
       "curve_00.json: curve value 300 at 0 is outside 0..255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh project for each case, so that one edit can't affect the next.
    files projectFiles = ctbProject();
    c.edit(projectFiles);
    const auto packed = resources::Pack("ctb", projectFiles);
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error().message, c.message);
  }
}

TEST(ResourceExtract, AnFshResourceIsAContainerOrARefPackStream) {
  // Three bytes are one short of the SHPI magic, so the input counts as neither kind.
  EXPECT_EQ(resources::Extract("fsh", bytesOf("SHP")).error().message,
            "expected SHPI or EA RefPack stream");
  // The length is passed explicitly because the zero bytes would otherwise end the string after
  // its second byte. The input is recognised as RefPack and fails on its header, not on its kind.
  EXPECT_EQ(resources::Validate("fsh", bytesOf(std::string_view("\x11\xFB\0\0\0\0\0", 7)), 0)
                .error()
                .message,
            "truncated RefPack header");
}

// The pieces of every file, joined, are the files of Extract; the TGA or WAV
// file takes its pixels or samples as a part of the resource's bytes, which
// the pieces keep alive on their own.
TEST(ResourceExtract, PiecesShareTheUnchangedPartsOfTheResource) {
  using namespace testing_support;
  const std::string pixels = filler(4 * 4 * 4, 2);
  const std::string container = shpi({{"img0", 0}}, {fshBlock(0x7D, 0, 4, 4, pixels)});
  const std::string samples = filler(64, 3);
  const std::string bank = bnkFile({ptHeader(ptAudio(64, 32))}, 64, samples);
  struct Case {
    std::string format;
    ByteVector resource;
    std::string file;
    std::string shared;
  };
  // The same container is used plain and compressed, so both must yield the same pixels while
  // sharing different bytes.
  const std::vector<Case> cases = {
      {"fsh", bytesOf(container), "000_img0.tga", pixels},
      {"fsh", *resources::encodeRefPack(bytesOf(container)), "000_img0.tga", pixels},
      {"bnk", bytesOf(bank), "sample_000.wav", samples},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " " + c.file);
    const auto expected = resources::Extract(c.format, c.resource);
    ASSERT_TRUE(expected) << expected.error().message;
    auto resource = common::SharedBytes::own(c.resource);
    // Keeps the address range of the resource. It is used only to compare pointers later, not to
    // read through.
    const common::ByteSpan original = resource.span();
    const auto pieces = resources::ExtractFiles(c.format, resource);
    ASSERT_TRUE(pieces) << pieces.error().message;
    // Drops the test's own handle before any piece is read, so the pieces alone must keep the
    // bytes alive.
    resource = {};

    ASSERT_EQ(pieces->size(), expected->size());
    for (const auto& [name, extracted] : *pieces) {
      EXPECT_TRUE(extracted.joined() == expected->at(name)) << name;
    }
    const auto& file = pieces->at(c.file).pieces;
    // A piece has to equal the pixels or samples exactly. If they were merged with the file's
    // header into one piece, nothing would be found.
    const auto shared = std::find_if(file.begin(), file.end(), [&](const auto& piece) {
      return common::asText(piece.span()) == c.shared;
    });
    ASSERT_NE(shared, file.end());
    const bool fromResource =
        shared->data() >= original.data() && shared->data() < original.data() + original.size();
    // A compressed container's pieces share the bytes it was decoded into.
    EXPECT_EQ(fromResource, c.resource[0] != 0x10);
  }
}

// A model's project takes the model itself as original.fce without a copy and
// makes its OBJ texts only when asked, the same texts as Extract holds.
TEST(ResourceExtract, AModelSharesItsBytesAndMakesItsTextsOnDemand) {
  const ByteVector model = bytesOf(testing_support::fceModel(testing_support::carModel()));
  const auto expected = resources::Extract("fce", model);
  ASSERT_TRUE(expected) << expected.error().message;
  // The bytes are borrowed, not owned, so the model has to outlive the extracted files. The
  // format's name again takes a dot and capitals.
  const auto extracted = resources::ExtractFiles(".FCE", common::SharedBytes::borrow(model));
  ASSERT_TRUE(extracted) << extracted.error().message;
  ASSERT_EQ(extracted->size(), expected->size());
  for (const auto& [name, file] : *extracted) {
    EXPECT_TRUE(file.joined() == expected->at(name)) << name;
  }
  const auto& original = extracted->at("original.fce").pieces;
  ASSERT_EQ(original.size(), 1u);
  // Equal addresses, not just equal bytes, show that nothing was copied.
  EXPECT_EQ(original[0].data(), model.data());
  for (const std::string name : {"model.obj", "damaged.obj"}) {
    const resources::extractedFile& text = extracted->at(name);
    // A text made on demand has a producer and no pieces. Code that reads only the pieces would
    // take it for empty; joined and writeTo cover both kinds.
    EXPECT_TRUE(text.produce && text.pieces.empty()) << name;
    // A sink's failure ends the text and comes back as it was.
    const auto stopped =
        text.writeTo([](common::ByteSpan) -> common::Status { return common::fail("disk full"); });
    ASSERT_FALSE(stopped) << name;
    EXPECT_EQ(stopped.error().message, "disk full");
  }
}

}  // namespace
