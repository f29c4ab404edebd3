// A uniform grid over a donor part's vertices for the nearest-vertex rule.
#include "resources/models/fce_nearest_vertex.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace resources {

namespace {

// Finds which of a fixed set of points lies closest to a given vertex, with the lowest index
// winning a tie. The constructor sorts the points into a uniform grid: order_ lists point indices
// cell by cell, and start_ tells where each cell's run begins. nearest then looks through rings of
// cells around the query's own cell and stops once no later ring can hold a closer or equal point.
// The grid only limits which points are tried; distance alone decides.
constexpr std::size_t kMaxCellsPerAxis = 1024;

std::array<double, 3> coordinates(fceVec v) {
  return {v.x, v.y, v.z};
}

}  // namespace

fceNearestVertex::fceNearestVertex(std::vector<fceVec> points, fceVec sourceOrigin)
    : points_(std::move(points)), sourceOrigin_(sourceOrigin) {
  std::array<double, 3> high{};
  // An empty set gets a box of zeros, hence a single empty cell.
  low_ = high = points_.empty() ? std::array<double, 3>{} : coordinates(points_[0]);
  for (const fceVec& point : points_) {
    const auto p = coordinates(point);
    for (std::size_t a = 0; a < 3; ++a) {
      low_[a] = std::min(low_[a], p[a]);
      high[a] = std::max(high[a], p[a]);
      magnitude_ = std::max(magnitude_, std::abs(p[a]));
    }
  }
  for (const double c : coordinates(sourceOrigin_)) magnitude_ = std::max(magnitude_, std::abs(c));

  // About two points per cell, spread over the axes along which the part extends.
  std::size_t dimensions = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    if (high[a] > low_[a]) ++dimensions;
  }
  // Points on a plane or line have fewer extended axes and so get more cells along each. With 300
  // points over three axes, the cube root of 150 is 5.3, giving 5 cells per axis and 125 in all.
  const double perAxis = dimensions == 0
                             ? 1
                             : std::floor(std::pow(static_cast<double>(points_.size()) / 2.0,
                                                   1.0 / static_cast<double>(dimensions)));
  for (std::size_t a = 0; a < 3; ++a) {
    const double extent = high[a] - low_[a];
    cells_[a] = extent > 0 ? static_cast<std::size_t>(
                                 std::clamp(perAxis, 1.0, static_cast<double>(kMaxCellsPerAxis)))
                           : 1;
    // A flat axis gets size 1 so that cellOf doesn't divide by zero.
    size_[a] = extent > 0 ? extent / static_cast<double>(cells_[a]) : 1;
  }

  // Counting sort of the points into their cells, keeping donor order inside each.
  const std::size_t cellCount = cells_[0] * cells_[1] * cells_[2];
  start_.assign(cellCount + 1, 0);
  std::vector<std::size_t> cellOfPoint(points_.size());
  for (std::size_t k = 0; k < points_.size(); ++k) {
    const auto c = cellOf(coordinates(points_[k]));
    cellOfPoint[k] = cellIndex(c[0], c[1], c[2]);
    // Counting one slot too high lets the running sum below yield start positions. Cells with 2, 0
    // and 1 points give 0, 2, 0, 1 and then 0, 2, 2, 3, so cell c runs from start_[c] up to
    // start_[c + 1].
    ++start_[cellOfPoint[k] + 1];
  }
  for (std::size_t c = 0; c < cellCount; ++c) start_[c + 1] += start_[c];
  order_.resize(points_.size());
  // The fill positions advance in a copy, since start_ is needed unchanged by nearest.
  std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t k = 0; k < points_.size(); ++k) order_[next[cellOfPoint[k]]++] = k;
}

double fceNearestVertex::distance(fceVec origin, fceVec v, std::size_t k) const {
  const auto o = coordinates(origin);
  const auto p = coordinates(v);
  const auto old = coordinates(points_[k]);
  const auto source = coordinates(sourceOrigin_);
  double d = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    // Both points are brought into model coordinates by their own origins. The result is the
    // squared distance, which is enough for ranking.
    const double delta = o[a] + p[a] - old[a] - source[a];
    d += delta * delta;
  }
  return d;
}

std::array<std::size_t, 3> fceNearestVertex::cellOf(const std::array<double, 3>& p) const {
  std::array<std::size_t, 3> cell{};
  for (std::size_t a = 0; a < 3; ++a) {
    const double at = std::floor((p[a] - low_[a]) / size_[a]);
    // A query outside the box falls into the border cell, and the highest point, which lands
    // exactly on cells_, into the last one. Clamping happens before the cast because converting a
    // negative or too large double to size_t is undefined.
    cell[a] = at <= 0                                    ? 0
              : at >= static_cast<double>(cells_[a] - 1) ? cells_[a] - 1
                                                         : static_cast<std::size_t>(at);
  }
  return cell;
}

std::size_t fceNearestVertex::cellIndex(std::size_t x, std::size_t y, std::size_t z) const {
  return (z * cells_[1] + y) * cells_[0] + x;
}

std::size_t fceNearestVertex::nearest(fceVec origin, fceVec v) const {
  const auto o = coordinates(origin);
  const auto p = coordinates(v);
  const auto source = coordinates(sourceOrigin_);
  std::array<double, 3> query{};
  double magnitude = magnitude_;
  for (std::size_t a = 0; a < 3; ++a) {
    // The stored points are relative to the source origin, so the query must be too before it can
    // be binned.
    query[a] = o[a] + p[a] - source[a];
    magnitude = std::max({magnitude, std::abs(o[a]), std::abs(p[a]), std::abs(query[a])});
  }
  // Rounding in the exact rule and in the binning stays far below this.
  const double slack = magnitude * 1e-12;
  const auto home = cellOf(query);
  std::size_t reach = 0;
  double smallestCell = std::numeric_limits<double>::infinity();
  for (std::size_t a = 0; a < 3; ++a) {
    // This is the ring that reaches the farthest cell from home, so without an early stop the
    // whole grid is searched.
    reach = std::max({reach, home[a], cells_[a] - 1 - home[a]});
    if (cells_[a] > 1) smallestCell = std::min(smallestCell, size_[a]);
  }

  // The point count stands for "none found" and is what an empty set returns.
  std::size_t best = points_.size();
  double bestDistance = std::numeric_limits<double>::infinity();
  const auto visit = [&](std::size_t x, std::size_t y, std::size_t z) {
    const std::size_t cell = cellIndex(x, y, z);
    for (std::size_t i = start_[cell]; i < start_[cell + 1]; ++i) {
      const std::size_t k = order_[i];
      const double d = distance(origin, v, k);
      // Cells aren't visited in index order, so an equal distance needs the explicit test for the
      // lower index.
      if (d < bestDistance || (d == bestDistance && k < best)) {
        bestDistance = d;
        best = k;
      }
    }
  };
  const auto range = [](std::size_t centre, std::size_t r, std::size_t count) {
    return std::pair{centre >= r ? centre - r : 0, std::min(centre + r, count - 1)};
  };
  for (std::size_t r = 0; r <= reach; ++r) {
    // The cells whose largest index distance from home is exactly r.
    const auto [x0, x1] = range(home[0], r, cells_[0]);
    const auto [y0, y1] = range(home[1], r, cells_[1]);
    const auto [z0, z1] = range(home[2], r, cells_[2]);
    for (std::size_t x = x0; x <= x1; ++x) {
      for (std::size_t y = y0; y <= y1; ++y) {
        const bool onShell =
            x + r == home[0] || x == home[0] + r || y + r == home[1] || y == home[1] + r;
        if (onShell) {
          for (std::size_t z = z0; z <= z1; ++z) visit(x, y, z);
        } else {
          // Inside the ring's x and y bounds only its two z faces are new; the cells between them
          // belong to earlier rings. The test also keeps the unsigned subtraction from wrapping.
          if (home[2] >= r) visit(x, y, home[2] - r);
          if (r > 0 && home[2] + r < cells_[2]) visit(x, y, home[2] + r);
        }
      }
    }
    // Every cell of a later ring lies at least r cells away along some axis.
    if (best < points_.size() &&
        static_cast<double>(r) * smallestCell > std::sqrt(bestDistance) + slack) {
      // With cells 2 wide and a best distance of 3, ring 1 goes on since 2 is below 3, and ring 2
      // stops since 4 exceeds it. The comparison is strict so that ties are still found. In a
      // one-cell grid the product is NaN, the test fails, and the loop ends through reach.
      break;
    }
  }
  return best;
}

}  // namespace resources
