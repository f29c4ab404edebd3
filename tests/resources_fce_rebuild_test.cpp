// The model writer over a donor: the nearest donor vertex found through the
// grid equals the one of a scan by the same rule, ties included; a rebuilt
// model keeps the donor's layout.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "resources/models/fce_nearest_vertex.hpp"
#include "resources/models/fce_rebuild.hpp"

namespace {

using resources::fceVec;

// The rule itself: the smallest sum of squares, the earliest on a tie.
std::size_t scanNearest(const std::vector<fceVec>& points, fceVec sourceOrigin, fceVec origin,
                        fceVec v) {
  std::size_t best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double dx = double{origin.x} + double{v.x} - double{points[k].x} - double{sourceOrigin.x};
    const double dy = double{origin.y} + double{v.y} - double{points[k].y} - double{sourceOrigin.y};
    const double dz = double{origin.z} + double{v.z} - double{points[k].z} - double{sourceOrigin.z};
    const double d = dx * dx + dy * dy + dz * dz;
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

TEST(FceNearestVertex, AgreesWithTheScanOnSpreadFlatAndRepeatedPoints) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-3, 3);
  std::uniform_int_distribution<int> lattice(-2, 2);
  const fceVec sourceOrigin{0.5f, -1, 2};
  const fceVec origin{0.25f, -1, 2};
  for (const int shape : {0, 1, 2, 3}) {
    std::vector<fceVec> points;
    for (int i = 0; i < 2000; ++i) {
      switch (shape) {
        case 0:
          points.push_back({spread(random), spread(random), spread(random)});
          break;
        case 1:
          points.push_back({spread(random), 0, spread(random)});
          break;
        // Many equal points and equal distances: the earliest must win.
        case 2:
          points.push_back({static_cast<float>(lattice(random)),
                            static_cast<float>(lattice(random)),
                            static_cast<float>(lattice(random))});
          break;
        default:
          points.push_back({1, 1, 1});
          break;
      }
    }
    const resources::fceNearestVertex index(points, sourceOrigin);
    for (int q = 0; q < 500; ++q) {
      const fceVec v = shape == 2 ? fceVec{static_cast<float>(lattice(random)) + 0.5f,
                                           static_cast<float>(lattice(random)) + 0.5f,
                                           static_cast<float>(lattice(random))}
                                  : fceVec{spread(random) * 2, spread(random), spread(random)};
      EXPECT_EQ(index.nearest(origin, v), scanNearest(points, sourceOrigin, origin, v))
          << "shape " << shape << " query " << q;
    }
  }
}

TEST(FceNearestVertex, FindsTheOnlyPoint) {
  const resources::fceNearestVertex index({{5, 5, 5}}, {});
  EXPECT_EQ(index.nearest({}, {-100, 0, 1e30f}), 0u);
}

}  // namespace
