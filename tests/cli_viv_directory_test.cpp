// viv extract and viv pack run as users run them: archives of every odd
// layout come back byte for byte, edits land where they should, and every
// refusal comes before anything is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/base64.hpp"
#include "common/bytes.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Words = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// One entry of a hand-made archive. Nothing here stops entries from overlapping, sharing bytes or
// lying out of order, which is what the layout tests need.
struct Placed {
  std::string name;
  // Counted from the start of the archive, not from the end of the directory.
  std::uint32_t offset;
  std::string data;
};

// An archive laid out by hand: the directory as given, the data at the given
// offsets, fill where nothing lies, then tail; the header words as given.
std::string layoutArchive(const std::vector<Placed>& entries, std::uint32_t totalWord,
                          std::uint32_t startWord, std::size_t length, const std::string& tail) {
  // Each directory record is a big-endian offset, a big-endian size, the name and a closing NUL.
  // "a.bin" takes 4 + 4 + 5 + 1 = 14 bytes.
  std::string directory;
  for (const Placed& entry : entries) {
    directory += be32(entry.offset) + be32(static_cast<std::uint32_t>(entry.data.size())) +
                 entry.name + '\0';
  }
  // The header is 16 bytes: the magic and three words. Only the entry count is worked out here;
  // the other two words are written as given, so a test can make them wrong.
  std::string bytes = "BIGF" + be32(totalWord) + be32(static_cast<std::uint32_t>(entries.size())) +
                      be32(startWord) + directory;
  // Has to come before the data is placed, since replace() throws when an offset lies past the
  // end. length must also cover the header and directory, because a smaller value would cut them
  // off. Whatever no entry covers keeps the fill byte.
  bytes.resize(length, '\x7f');
  // Where entries overlap the later one wins, so overlapping data must agree: "part" at 62 writes
  // "ar" over the same two letters of "shared!!" at 60.
  for (const Placed& entry : entries) bytes.replace(entry.offset, entry.data.size(), entry.data);
  // The tail starts at offset length, beyond the laid-out area.
  return bytes + tail;
}

// Gives each test an empty temporary folder and runs the commands inside it, so relative paths on
// the command line and the paths given to file() name the same files.
class VivDirectory : public testing::Test {
 protected:
  RunResult run(const Words& args) { return runTrakker(args, {}, dir.path()); }
  std::string file(const std::string& name) { return readText(dir / name); }

  // Also demands an empty stderr, so a warning counts as a failure. The result is handed back for
  // callers that check what was printed.
  RunResult expectSuccess(const Words& args) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    return result;
  }

  // Matches the complete stderr, so it suits only errors whose full text is known.
  void expectFailure(const Words& args, const std::string& error) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: " + error + "\n");
  }

  // Extracts name into folder and packs the folder into out.viv.
  std::string roundTrip(const std::string& archive, const Words& extra = {}) {
    writeText(dir / "in.viv", archive);
    // Files left from an earlier case would be packed as new entries, and an old out.viv could be
    // mistaken for this run's result.
    fs::remove_all(dir.path() / "x");
    fs::remove(dir.path() / "out.viv");
    Words extract = {"viv", "extract", "in.viv", "-o", "x"};
    // The extra words go to both commands, because a folder extracted with --sub can be packed
    // again only with --sub.
    extract.insert(extract.end(), extra.begin(), extra.end());
    expectSuccess(extract);
    Words pack = {"viv", "pack", "x", "-o", "out.viv"};
    pack.insert(pack.end(), extra.begin(), extra.end());
    expectSuccess(pack);
    return file("out.viv");
  }

  TempDir dir;
};

// Each layout holds something that a plain rebuild from the files would lose: fill between
// entries, wrong header words, data order, shared bytes, or names that cannot be file names as
// they stand. In the clash case "car.fce" and "CAR.FCE" differ only in case, ".." and "." name
// folders, and ".trakker.json" is the manifest's own name.
TEST_F(VivDirectory, OddLayoutsComeBackByteForByte) {
  const std::string big(3000, '\x01');
  const struct {
    const char* what;
    std::string archive;
  } cases[] = {
      {"canonical", makeArchive({{"car.fce", "model"}, {"car00.tga", big}, {"empty", ""}})},
      {"gaps, trailing bytes and wrong header words",
       layoutArchive({{"a.bin", 64, "alpha"}, {"b.bin", 80, "bravo!"}}, 7, 9, 100, "TAIL")},
      {"data in another order than the directory",
       layoutArchive({{"late", 90, "zz"}, {"early", 60, "aaaa"}, {"mid", 70, "mmm"}}, 92, 60, 92,
                     "")},
      {"shared data and an entry inside another",
       layoutArchive({{"one", 60, "shared!!"}, {"two", 60, "shared!!"}, {"part", 62, "ar"}}, 0, 0,
                     68, "")},
      {"names that clash once made safe", makeArchive({{"car.fce", "1"},
                                                       {"CAR.FCE", "2"},
                                                       {"data\\car00.tga", "3"},
                                                       {"..", "4"},
                                                       {".", "5"},
                                                       {".trakker.json", "6"},
                                                       {"a/b/", "7"},
                                                       {"bad\xff\xfe name", "8"}})},
      {"no entries", makeArchive({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(roundTrip(c.archive) == c.archive);
  }
}

TEST_F(VivDirectory, ManifestRecordsNamesFilesOffsetsAndGaps) {
  // Header and directory take 16 + 16 + 16 + 11 = 59 bytes, leaving 5 fill bytes before the data
  // at 64. The first two entries share bytes 64 to 66, "z" lies at 76 and the tail begins at 77.
  const std::string archive = layoutArchive(
      {{"car.fce", 64, "abc"}, {"CAR.FCE", 64, "abc"}, {"x\xff", 76, "z"}}, 0, 0, 77, "!!");
  writeText(dir / "in.viv", archive);
  const RunResult result = expectSuccess({"viv", "extract", "in.viv", "-o", "x"});
  // Files are listed in directory order. CAR.FCE clashes with car.fce once case is ignored, so it
  // gets " (2)" before its extension, and the byte that is not valid text becomes an underscore.
  EXPECT_EQ(result.out,
            nativePath("extracted x/car.fce\nextracted x/CAR (2).FCE\nextracted x/x_\n"));
  // Everything before the first data byte, header and directory included, is recorded as one gap.
  // That is how wrong header words survive a round trip.
  const std::string head = archive.substr(0, 64);
  // Starts after the shared "abc" at 64 + 3 = 67 and runs for 9 bytes up to the entry at 76.
  const std::string between = archive.substr(67, 9);
  // raw_name appears only for the third entry: its name is not valid UTF-8, so the JSON name shows
  // a replacement character and the true bytes are kept in base64. The last gap holds the two tail
  // bytes.
  EXPECT_EQ(file("x/.trakker.json"),
            R"({
  "version": 1,
  "entries": [
    {
      "name": "car.fce",
      "file": "car.fce",
      "offset": 64,
      "size": 3
    },
    {
      "name": "CAR.FCE",
      "file": "CAR (2).FCE",
      "offset": 64,
      "size": 3
    },
    {
      "name": "x\ufffd",
      "raw_name": "eP8=",
      "file": "x_",
      "offset": 76,
      "size": 1
    }
  ],
  "gaps": [
    {
      "offset": 0,
      "data": ")" +
                common::base64(common::asBytes(head)) + R"("
    },
    {
      "offset": 67,
      "data": ")" +
                common::base64(common::asBytes(between)) + R"("
    },
    {
      "offset": 77,
      "data": "ISE="
    }
  ]
}
)");
}

// The edits build on each other in the same folder, so the order of the steps matters.
TEST_F(VivDirectory, EditsKeepTheLayoutUntilASizeChanges) {
  const std::string archive =
      layoutArchive({{"a.bin", 64, "alpha"}, {"b.bin", 80, "bravo!"}}, 7, 9, 100, "TAIL");
  writeText(dir / "in.viv", archive);
  expectSuccess({"viv", "extract", "in.viv", "-o", "x"});

  // Six bytes replace six bytes, so the recorded offsets still fit. The expected archive is the
  // original with only bytes 80 to 85 changed; the gaps, the odd header words and the tail stay.
  writeText(dir / "x/b.bin", "BRAVO?");
  expectSuccess({"viv", "pack", "x", "-o", "same-size.viv"});
  std::string expected = archive;
  expected.replace(80, 6, "BRAVO?");
  EXPECT_TRUE(file("same-size.viv") == expected);

  // One byte more than "alpha", so the old layout no longer fits and the result is the same as a
  // newly made archive, without gaps or tail.
  writeText(dir / "x/a.bin", "alpha+");
  RunResult result = expectSuccess({"viv", "pack", "x", "-o", "longer.viv"});
  EXPECT_TRUE(file("longer.viv") == makeArchive({{"a.bin", "alpha+"}, {"b.bin", "BRAVO?"}}));

  // A file that is gone drops its entry, and a file the manifest does not know is added after
  // those it lists.
  fs::remove(dir.path() / "x/a.bin");
  writeText(dir / "x/new.txt", "n");
  result = expectSuccess({"viv", "pack", "x", "-o", "changed.viv"});
  EXPECT_TRUE(file("changed.viv") == makeArchive({{"b.bin", "BRAVO?"}, {"new.txt", "n"}}));
  // 16 for the header, 14 and 16 for the two directory records, 6 + 1 for the data: 53. The
  // message gives the full path although -o was relative.
  EXPECT_EQ(result.out, "packed 2 entries into " + dir / "changed.viv" + " (53 bytes)\n");
}

// The files are created out of order on purpose of the check: entries must come out as A.txt,
// b.txt, sub/x.txt, with the subfolder in the name and a forward slash.
TEST_F(VivDirectory, WithoutManifestEntriesFollowTheWalk) {
  fs::create_directories(dir.path() / "f/sub");
  writeText(dir / "f/b.txt", "b");
  writeText(dir / "f/sub/x.txt", "x");
  writeText(dir / "f/A.txt", "a");
  const RunResult result = expectSuccess({"viv", "pack", "f"});
  // 16 + 14 + 14 + 18 + 3 = 65 bytes. Without -o the archive takes the folder's name and is put
  // next to it.
  EXPECT_EQ(result.out, "packed 3 entries into " + dir / "f.viv" + " (65 bytes)\n");
  EXPECT_TRUE(file("f.viv") == makeArchive({{"A.txt", "a"}, {"b.txt", "b"}, {"sub/x.txt", "x"}}));

  // The trailing slash must not end up in the output name, and a folder without files still gives
  // a valid archive that is just the 16-byte header.
  fs::create_directories(dir.path() / "empty");
  EXPECT_EQ(expectSuccess({"viv", "pack", "empty/"}).out,
            "packed 0 entries into " + dir / "empty.viv" + " (16 bytes)\n");
  fs::create_directories(dir.path() / "one");
  writeText(dir / "one/f", "1");
  // A count of one is worded "entry". The size is 16 + 10 + 1 = 27.
  EXPECT_EQ(expectSuccess({"viv", "pack", "one", "-o", "one.out"}).out,
            "packed 1 entry into " + dir / "one.out" + " (27 bytes)\n");
}

TEST_F(VivDirectory, BadManifestsAndOutputsAreRefusedBeforeWriting) {
  fs::create_directories(dir.path() / "x");
  writeText(dir / "x/a", "a");
  // Held as a full path, because the expected messages print it that way although pack is given
  // just "x".
  const std::string manifest = dir / "x/.trakker.json";
  // Wraps the entries in a manifest of the supported version, so that only the entries can be at
  // fault.
  const auto withEntries = [](const std::string& entries) {
    return R"({"version": 1, "entries": [)" + entries + "]}";
  };
  const struct {
    std::string manifest;
    std::string error;
  } cases[] = {
      {withEntries(R"({"name": "a", "file": "..\\x"})"),
       manifest + R"(: invalid or duplicate entry file "..\\x")"},
      {withEntries(R"({"name": "a", "file": "a/b"})"),
       manifest + R"(: invalid or duplicate entry file "a/b")"},
      {withEntries(R"({"name": "a", "file": ".."})"),
       manifest + R"(: invalid or duplicate entry file "..")"},
      {withEntries(R"({"name": "a", "file": "/etc/passwd"})"),
       manifest + R"(: invalid or duplicate entry file "/etc/passwd")"},
      {withEntries(R"({"file": "a"}, {"file": "A"})"),
       manifest + R"(: invalid or duplicate entry file "A")"},
      {withEntries(R"({"file": ".TRAKKER.json"})"),
       manifest + R"(: invalid or duplicate entry file ".TRAKKER.json")"},
      {R"({"version": 2})", manifest + ": unsupported manifest version 2"},
      {R"({"version": 1, "gaps": [{"offset": 0, "data": "@@"}]})",
       manifest + ": gaps: data: invalid base64: length is not a multiple of 4"},
      {"{", manifest + ": invalid JSON: "},
  };
  // An entry file must be one plain name inside the folder: separators of either kind, ".." and
  // absolute paths are refused. Names are compared without regard to case, so "A" repeats "a" and
  // ".TRAKKER.json" counts as the manifest itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest);
    writeText(manifest, c.manifest);
    const RunResult result = run({"viv", "pack", "x"});
    EXPECT_EQ(result.status, 1);
    // Only the start is compared, since the invalid JSON case goes on with details that are not
    // fixed here.
    EXPECT_THAT(result.err, testing::StartsWith("error: " + c.error));
    EXPECT_FALSE(fs::exists(dir.path() / "x.viv"));
  }

  // A good manifest from here on, so the runs get past it and reach the checks on the output path
  // and the folder.
  writeText(manifest, withEntries(R"({"name": "a", "file": "a"})"));
  // The output is one of the files to be packed, so writing it would destroy an input.
  expectFailure({"viv", "pack", "x", "-o", "x/a"},
                R"(output archive would overwrite entry file "a")");
  expectFailure({"viv", "pack", "x", "-o", "x/.trakker.json"},
                "output archive would overwrite .trakker.json");
  expectFailure({"viv", "pack", "x/a"}, dir / "x/a" + " is not a directory");
  expectFailure({"viv", "pack"},
                "usage: trakker viv pack DIR [-o OUTPUT.VIV] [--sub] [--validate car] "
                "[--max-texture-size N]");
  // An output inside the folder that no entry names is left out of the walk.
  writeText(dir / "x/inside.viv", "old");
  // inside.viv already exists and would otherwise be picked up as a new entry; the result must
  // hold only "a".
  expectSuccess({"viv", "pack", "x", "-o", "x/inside.viv"});
  EXPECT_TRUE(file("x/inside.viv") == makeArchive({{"a", "a"}}));

  fs::remove(manifest);
  // A folder in the manifest's place must be reported, not treated as if there were no manifest.
  fs::create_directory(manifest);
  expectFailure({"viv", "pack", "x"}, manifest + " is not a regular file");
  // Has to go before the pipe case, which would otherwise stop at the manifest error again.
  fs::remove(manifest);
#ifndef _WIN32  // Windows has no named pipes in folders
  // Opening a pipe that has no writer blocks, so the kind of file has to be checked before it is
  // read, or this run would hang.
  ASSERT_EQ(mkfifo((dir.path() / "x/pipe").c_str(), 0600), 0);
  expectFailure({"viv", "pack", "x"}, dir / "x/pipe" + " is not a regular file");
#endif
  // Covers the refused runs without -o, which would have written to this default name.
  EXPECT_FALSE(fs::exists(dir.path() / "x.viv"));
}

TEST_F(VivDirectory, SelectedEntriesOnly) {
  writeText(dir / "in.viv", makeArchive({{"car.fce", "model"}, {"Car00.tga", "tex"}}));
  // Names are matched without regard to case, the files keep the archive's spelling, and the order
  // is that of the request, not of the directory.
  EXPECT_EQ(expectSuccess({"viv", "extract", "in.viv", "car00.TGA", "CAR.FCE", "-o", "sel"}).out,
            nativePath("extracted sel/Car00.tga\nextracted sel/car.fce\n"));
  EXPECT_EQ(file("sel/Car00.tga"), "tex");
  // A partial extraction writes no manifest, as the chosen files do not describe the whole
  // archive.
  EXPECT_FALSE(fs::exists(dir.path() / "sel/.trakker.json"));

  // One of the two names exists, yet nothing is extracted: all names are looked up before the
  // folder is made.
  expectFailure({"viv", "extract", "in.viv", "car.fce", "nope", "-o", "none"},
                R"(entry "nope" not found in in.viv)");
  EXPECT_FALSE(fs::exists(dir.path() / "none"));
  expectFailure({"viv", "extract"},
                "usage: trakker viv extract INPUT.VIV [ENTRY ...] [-o DIR] [--sub] "
                "[--validate car] [--max-texture-size N]");
}

// Extracting into the archive's own folder, as the default output does, must
// not let an entry named like the archive replace it.
TEST_F(VivDirectory, AnEntryNamedLikeTheArchiveDoesNotReplaceIt) {
  const std::string archive = makeArchive({{"car.viv", "inner"}, {"car.fce", "m"}});
  fs::create_directories(dir.path() / "cars/c1");
  writeText(dir / "cars/c1/car.viv", archive);
  // Calls runTrakker directly because run() would work in the top folder, and here the working
  // folder must be the archive's own.
  const RunResult result = runTrakker({"viv", "extract", "car.viv"}, {}, dir.path() / "cars/c1");
  EXPECT_EQ(result.status, 0) << result.err;
  // The name car.viv is taken by the archive being read, so the entry is numbered just as in a
  // clash between two entries.
  EXPECT_EQ(result.out, "extracted car (2).viv\nextracted car.fce\n");
  EXPECT_TRUE(file("cars/c1/car.viv") == archive);
  EXPECT_EQ(file("cars/c1/car (2).viv"), "inner");
  // Elsewhere the name is free.
  expectSuccess({"viv", "extract", "cars/c1/car.viv", "-o", "other"});
  EXPECT_EQ(file("other/car.viv"), "inner");
}

TEST_F(VivDirectory, SubFoldersHoldResourceProjects) {
  const std::string table = curveTable();
  const std::string archive = makeArchive({{"engine.CTB", table}, {"notes.txt", "m"}});
  EXPECT_TRUE(roundTrip(archive, {"--sub"}) == archive);
  EXPECT_TRUE(fs::exists(dir.path() / "x/engine.CTB/.zelkresource.json"));

  const std::string folder = dir / "x/engine.CTB";
  // Without --sub the folder is refused, not walked as a subfolder whose files would turn into
  // entries of their own.
  expectFailure({"viv", "pack", "x"},
                folder + " is an extracted resource; use --sub to rebuild it");
  // With the project file gone the folder can no longer be rebuilt, and pack says so even though
  // --sub is given.
  fs::remove(dir.path() / "x/engine.CTB/.zelkresource.json");
  expectFailure({"viv", "pack", "x", "--sub"},
                folder + ": " + folder +
                    ": missing .zelkresource.json; use ctb extract to create a resource project");
}

// An extraction into a folder that is not there yet makes it whole, parents
// included; one over an existing folder writes the same files beside what the
// folder held. Neither leaves a temporary folder or file anywhere.
TEST_F(VivDirectory, NewAndExistingFoldersGetTheSameFiles) {
  const std::string table = curveTable();
  // The third entry has a folder in its name but is extracted as plain car00.tga; the manifest
  // brings the full name back when packing.
  const std::string archive =
      makeArchive({{"notes.txt", "notes"}, {"engine.ctb", table}, {"data\\car00.tga", "tex"}});
  writeText(dir / "in.viv", archive);
  fs::create_directories(dir.path() / "old");
  writeText(dir / "old/keep.txt", "kept");
  // existed tells whether the folder holds keep.txt beforehand, and so whether it is listed, set
  // aside and kept afterwards.
  const struct {
    const char* folder;
    bool existed;
  } cases[] = {{"new", false}, {"deep/er/new", false}, {"old", true}};
  for (const bool sub : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.folder) + (sub ? " --sub" : ""));
      Words extract = {"viv", "extract", "in.viv", "-o", c.folder};
      if (sub) extract.push_back("--sub");
      expectSuccess(extract);
      // The same names are expected with and without --sub, because engine.ctb is listed whether
      // it is a file or a folder.
      Words expected = {".trakker.json", "car00.tga", "engine.ctb", "notes.txt"};
      if (c.existed) expected.push_back("keep.txt");
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(filesIn(dir.path() / c.folder), expected);
      EXPECT_EQ(fs::is_directory(dir.path() / c.folder / "engine.ctb"), sub);
      // The parent is searched as well, since a temporary folder could be left beside the target
      // and not in it.
      const fs::path parent = (dir.path() / c.folder).parent_path();
      for (const std::string& name : filesIn(parent)) {
        EXPECT_EQ(name.find("tmp-"), std::string::npos) << name;
      }
      // pack would add keep.txt as a new entry, and the archive would no longer match the
      // original.
      if (c.existed) fs::remove(dir.path() / "old/keep.txt");
      Words pack = {"viv", "pack", c.folder, "-o", "back.viv"};
      if (sub) pack.push_back("--sub");
      expectSuccess(pack);
      EXPECT_TRUE(file("back.viv") == archive);
      if (c.existed) writeText(dir / "old/keep.txt", "kept");
      // New folders are removed so that the --sub pass finds them absent again. "old" stays, so in
      // that pass engine.ctb is already there as a plain file and has to give way to a folder.
      if (!c.existed) fs::remove_all(dir.path() / c.folder);
    }
  }
}

// A failed extraction into a new folder leaves no folder, and none of the
// parents it would have made.
TEST_F(VivDirectory, AFailedExtractionLeavesNoNewFolder) {
  writeText(dir / "in.viv", makeArchive({{"car.fce", "model"}}));
  writeText(dir / "file", "in the way");
  // "file" is a regular file, so no folder can be made beneath it and the extraction fails on
  // creating its target.
  const RunResult result = run({"viv", "extract", "in.viv", "-o", "file/new"});
  EXPECT_EQ(result.status, 1);
  // Comparing the full listing also catches temporary leftovers, not just the target folder.
  EXPECT_EQ(filesIn(dir.path()), (Words{"file", "in.viv"}));
  // Here the lookup fails before any folder is made, so not even the parent "a" may appear.
  expectFailure({"viv", "extract", "in.viv", "nope", "-o", "a/b"},
                R"(entry "nope" not found in in.viv)");
  EXPECT_EQ(filesIn(dir.path()), (Words{"file", "in.viv"}));
}

}  // namespace
