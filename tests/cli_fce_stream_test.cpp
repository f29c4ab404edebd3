// fce pack writes the model to its file as it makes it: a model that fails its
// check after much of it was written, or a pack killed at any moment, leaves
// the earlier model wholly in place and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"
#include "resources/project/project.hpp"
#include "tests/support/test_support.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

// One object HB: a sheet of size x size vertices, two triangles per square,
// whose first vertex lies at firstX on the x axis.
std::string sheetOBJ(int size, const std::string& firstX) {
  std::string obj = "o HB\n";
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      obj += x + y == 0 ? "v " + firstX + " 0 0\n"
                        : "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
      obj += "vt " + std::to_string(x % 2) + " " + std::to_string(y % 2) + "\n";
    }
  }
  for (int y = 0; y + 1 < size; ++y) {
    for (int x = 0; x + 1 < size; ++x) {
      const std::string a = std::to_string(y * size + x + 1);
      const std::string b = std::to_string(y * size + x + 2);
      const std::string c = std::to_string((y + 1) * size + x + 1);
      const std::string d = std::to_string((y + 1) * size + x + 2);
      obj += "f " + a + "/" + a + " " + b + "/" + b + " " + c + "/" + c + "\n";
      obj += "f " + b + "/" + b + " " + d + "/" + d + " " + c + "/" + c + "\n";
    }
  }
  return obj;
}

// Replaces the first line of text that starts with prefix by line.
void replaceLine(std::string& text, const std::string& prefix, const std::string& line) {
  const std::size_t at = text.find("\n" + prefix);
  ASSERT_NE(at, std::string::npos) << prefix;
  const std::size_t end = text.find('\n', at + 1);
  text.replace(at + 1, end - at - 1, line);
}

// A model of 64 x 64 vertices, more than its file's first pieces hold, made
// by fce create into car.fce, and its project extracted into car.fce.d.
void modelProject(const TempDir& dir, const std::string& firstX, const std::string& damagedX) {
  writeText(dir.path() / "model.obj", sheetOBJ(64, firstX));
  writeText(dir.path() / "damaged.obj", sheetOBJ(64, damagedX));
  const RunResult created =
      trakker(dir, {"fce", "create", "model.obj", "--damaged", "damaged.obj", "-o", "car.fce"});
  ASSERT_EQ(created.status, 0) << created.err;
  const RunResult extracted = trakker(dir, {"fce", "extract", "car.fce"});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
}

TEST(ModelStream, AModelThatFailsItsCheckWhileWrittenLeavesTheOldModel) {
  struct Failing {
    std::string name;
    std::vector<std::string> command;
    std::string error;
  };
  const std::vector<Failing> cases = {
      // The donor's damage moves the first vertex far along x; moved as far
      // the other way, the vertex's damaged position, carried over, leaves
      // the range of a float, which the damaged vertex table, well into the
      // file, shows.
      {"pack",
       {"fce", "pack", "car.fce.d", "-o", "out.fce"},
       "error: rebuilt fce: damaged_vertices.json contains non-finite coordinates\n"},
      // Two vertices at the ends of the float range: the normals of their
      // triangles are too long for a float.
      {"create",
       {"fce", "create", "wide.obj", "-o", "out.fce"},
       "error: created fce: normals.json contains non-finite coordinates\n"},
  };
  for (const Failing& failing : cases) {
    SCOPED_TRACE(failing.name);
    TempDir dir;
    modelProject(dir, "-1.5e38", "1.5e38");
    std::string obj = readText(dir.path() / "car.fce.d" / "model.obj");
    replaceLine(obj, "v ", "v 1.5e38 0 0");
    writeText(dir.path() / "car.fce.d" / "model.obj", obj);
    std::string wide = sheetOBJ(64, "-3.4e38");
    replaceLine(wide, "v 1 0 0", "v 3.4e38 0 0");
    writeText(dir.path() / "wide.obj", wide);
    writeText(dir.path() / "out.fce", "the earlier model");
    const std::vector<std::string> before = filesIn(dir.path());

    const RunResult result = trakker(dir, failing.command);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, failing.error);
    EXPECT_EQ(readText(dir.path() / "out.fce"), "the earlier model");
    EXPECT_EQ(filesIn(dir.path()), before);
  }
}

TEST(ModelStream, AnEditedProjectPacksToWhatPackingInMemoryGives) {
  TempDir dir;
  modelProject(dir, "0", "0.5");
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", readText(dir.path() / "car.fce")}}));
  ASSERT_EQ(trakker(dir, {"viv", "extract", "car.viv", "-o", "car", "--sub"}).status, 0);
  const fs::path project = dir.path() / "car" / "car.fce";
  std::string obj = readText(project / "model.obj");
  replaceLine(obj, "v ", "v 0.25 0 0");
  writeText(project / "model.obj", obj);
  // fce pack writes the model as it makes it, viv pack --sub packs it in memory.
  const RunResult streamed = trakker(dir, {"fce", "pack", "car/car.fce", "-o", "streamed.fce"});
  ASSERT_EQ(streamed.status, 0) << streamed.err;
  const RunResult archived = trakker(dir, {"viv", "pack", "car", "-o", "new.viv", "--sub"});
  ASSERT_EQ(archived.status, 0) << archived.err;
  ASSERT_EQ(trakker(dir, {"viv", "extract", "new.viv", "-o", "again"}).status, 0);
  const std::string model = readText(dir.path() / "streamed.fce");
  EXPECT_TRUE(model == readText(dir.path() / "again" / "car.fce"));
  EXPECT_FALSE(model == readText(dir.path() / "car.fce"));
}

// The shape fce extract writes at 500,000 vertices: a sheet of 707 x 707
// vertices cut by rows into four objects of 177, 177, 177 and 176 rows, two
// triangles per square inside an object, written to path.
void writeLargeSheet(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  int row = 0;
  int first = 1;
  for (const int rows : {177, 177, 177, 176}) {
    std::string text = "o part" + std::to_string(row) + "\n";
    for (int y = row; y < row + rows; ++y) {
      for (int x = 0; x < 707; ++x) {
        text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x % 7) +
                "\nvt 0 " + std::to_string(y % 2) + "\n";
      }
    }
    for (int y = 0; y + 1 < rows; ++y) {
      for (int x = 0; x + 1 < 707; ++x) {
        const std::string a = std::to_string(first + y * 707 + x) + "/1";
        const std::string b = std::to_string(first + y * 707 + x + 1) + "/1";
        const std::string c = std::to_string(first + (y + 1) * 707 + x) + "/1";
        const std::string d = std::to_string(first + (y + 1) * 707 + x + 1) + "/1";
        text += "f " + a + " " + b + " " + c + "\nf " + b + " " + d + " " + c + "\n";
      }
    }
    out << text;
    first += rows * 707;
    row += rows;
  }
}

std::uint32_t headerWord(const std::string& model, std::size_t offset) {
  return common::ByteReader(common::asBytes(model)).from(offset).u32le().value_or(0);
}

// A model of the size the game's largest meshes reach, made, extracted,
// edited and packed back: its tables span many of the pieces it is written
// in, and it packs to what packing in memory gives.
TEST(ModelStream, AModelOfHalfAMillionVerticesPacksAsInMemory) {
  TempDir dir;
  writeLargeSheet(dir.path() / "sheet.obj");
  ASSERT_EQ(trakker(dir, {"fce", "create", "sheet.obj", "-o", "sheet.fce"}).status, 0);
  const std::string created = readText(dir.path() / "sheet.fce");
  EXPECT_EQ(headerWord(created, 0x0C), 499'849u);
  EXPECT_EQ(headerWord(created, 0x08), 992'636u);
  ASSERT_EQ(trakker(dir, {"fce", "extract", "sheet.fce"}).status, 0);
  const fs::path project = dir.path() / "sheet.fce.d";
  std::string obj = readText(project / "model.obj");
  replaceLine(obj, "v ", "v 0.25 0 0");
  writeText(project / "model.obj", obj);
  obj.clear();
  const RunResult packed = trakker(dir, {"fce", "pack", "sheet.fce.d", "-o", "packed.fce"});
  ASSERT_EQ(packed.status, 0) << packed.err;

  resources::files files;
  for (const auto& entry : fs::directory_iterator(project)) {
    const std::string text = readText(entry.path());
    files.emplace(entry.path().filename().string(), common::ByteVector(text.begin(), text.end()));
  }
  const auto inMemory = resources::Pack("fce", files);
  ASSERT_TRUE(inMemory) << inMemory.error().message;
  const std::string model = readText(dir.path() / "packed.fce");
  EXPECT_TRUE(model == std::string(inMemory->begin(), inMemory->end()));
  EXPECT_FALSE(model == created);
  EXPECT_EQ(model.size(), created.size());
}

#ifndef _WIN32

// Packs killed at any moment over an earlier model: the target is wholly the
// earlier model or wholly the new one, and a kill leaves at most one
// temporary, which the next whole pack takes away.
TEST(ModelStream, KilledPacksLeaveTheOldModelOrTheNewOne) {
  TempDir dir;
  modelProject(dir, "0", "0.5");
  std::string obj = readText(dir.path() / "car.fce.d" / "model.obj");
  replaceLine(obj, "v ", "v 0.25 0 0");
  writeText(dir.path() / "car.fce.d" / "model.obj", obj);
  const RunResult packed = trakker(dir, {"fce", "pack", "car.fce.d", "-o", "new.fce"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  const std::string earlier = readText(dir.path() / "car.fce");
  const std::string edited = readText(dir.path() / "new.fce");
  ASSERT_FALSE(earlier == edited);

  const auto temporaries = [&dir] {
    std::vector<std::string> found;
    for (const std::string& name : filesIn(dir.path())) {
      if (name.find("tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
  };
  std::mt19937 random(38);
  for (int kill = 0; kill < 40; ++kill) {
    SCOPED_TRACE(kill);
    writeText(dir.path() / "out.fce", earlier);
    const pid_t pid = startTrakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string left = readText(dir.path() / "out.fce");
    ASSERT_TRUE(left == earlier || left == edited) << left.size();
    ASSERT_LE(temporaries().size(), 1u);
    if (temporaries().empty()) continue;
    ASSERT_EQ(trakker(dir, {"fce", "pack", "car.fce.d", "-o", "out.fce"}).status, 0);
    ASSERT_EQ(temporaries(), std::vector<std::string>{});
  }
}

#endif

}  // namespace
