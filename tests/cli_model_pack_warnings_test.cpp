// The warnings of fce pack and viv pack --sub about parts that came back with
// another vertex or triangle count than the original part, through the real
// binary: such a part packs, but its original data follows the nearest vertex
// or the triangle at the same place, and the user is told so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/model_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

RunResult trakker(const TempDir& dir, const std::vector<std::string>& args) {
  return runTrakker(args, {}, dir.path());
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

const std::string kNearestVertex =
    "; each takes the data of the nearest original vertex (export the OBJ without normals to "
    "keep the vertices)\n";
const std::string kTriangleAtItsPlace =
    "; each takes the data of the original triangle at its place\n";

struct Edit {
  const char* what;
  std::string from;
  std::string to;
  std::vector<std::string> warnings;  // each after "warning: " and the project folder
};

TEST(ModelPackWarnings, PartsThatChangedTheirCountsAreNamed) {
  // In carModel the body :HB has four vertices and two triangles, the
  // second one '2/4/2 3/5/3 4/6/4'; normal 3 differs from normal 2. The part
  // :HLFW is empty.
  const std::vector<Edit> edits = {
      {"a moved vertex", "\nv 1 0.5 0\n", "\nv 1.5 0.5 0\n", {}},
      {"a corner with another normal splits its vertex",
       "f 2/4/2 3/5/3 4/6/4",
       "f 2/4/3 3/5/3 4/6/4",
       {": part :HB (object part_000__HB) had 4 vertices and has 5 vertices" + kNearestVertex}},
      {"a dropped triangle keeps its vertices as loose ones",
       "f 2/4/2 3/5/3 4/6/4\n",
       "",
       {": part :HB (object part_000__HB) had 2 triangles and has 1 triangle" +
        kTriangleAtItsPlace}},
      {"a triangle in the part that had none has no original data to follow",
       "o part_002__HLFW\n",
       "o part_002__HLFW\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf -3/-1 -2/-1 -1/-1\n",
       {}},
      {"both at once",
       "f 2/4/2 3/5/3 4/6/4\n",
       "f 2/4/3 3/5/3 4/6/4\nf 1/1/1 2/2/2 3/3/3\n",
       {": part :HB (object part_000__HB) had 4 vertices and has 5 vertices" + kNearestVertex,
        ": part :HB (object part_000__HB) had 2 triangles and has 3 triangles" +
            kTriangleAtItsPlace}},
  };
  for (const Edit& edit : edits) {
    TempDir dir;
    writeText(dir.path() / "car.fce", fceModel(carModel()));
    ASSERT_EQ(trakker(dir, {"fce", "extract", "car.fce"}).status, 0);
    const fs::path project = dir.path() / "car.fce.d";
    std::string obj = readText(project / "model.obj");
    replaceOnce(obj, edit.from, edit.to);
    writeText(project / "model.obj", obj);

    const RunResult result = trakker(dir, {"fce", "pack", project.string(), "-o", "out.fce"});
    EXPECT_EQ(result.status, 0) << edit.what << ": " << result.err;
    std::string expected;
    for (const std::string& warning : edit.warnings) {
      expected += "warning: " + project.string() + warning;
    }
    EXPECT_EQ(result.err, expected) << edit.what;
  }
}

TEST(ModelPackWarnings, VivPackSubNamesTheModelsFolder) {
  TempDir dir;
  writeText(dir.path() / "car.viv", makeArchive({{"car.fce", fceModel(carModel())}}));
  ASSERT_EQ(trakker(dir, {"viv", "extract", "car.viv", "-o", "car", "--sub"}).status, 0);
  const fs::path obj = dir.path() / "car" / "car.fce" / "model.obj";
  std::string text = readText(obj);
  replaceOnce(text, "f 2/4/2 3/5/3 4/6/4", "f 2/4/3 3/5/3 4/6/4");
  writeText(obj, text);

  const RunResult result = trakker(dir, {"viv", "pack", "car", "-o", "new.viv", "--sub"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "warning: " + (dir.path() / "car" / "car.fce").string() +
                            ": part :HB (object part_000__HB) had 4 vertices and has 5 vertices" +
                            kNearestVertex);
}

}  // namespace
