#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/models/fce.hpp"

// The donor vertex nearest to a new vertex of a part that changed its vertex
// count. The distance is the sum over the axes of (origin + v - old -
// sourceOrigin) squared in double precision, and the earliest donor vertex
// wins a tie. A uniform grid over the donor part finds it in about constant
// time per vertex for evenly spread points: only cells that may hold a vertex
// as near as the best one found are visited, every vertex in them is compared
// by the exact rule. Clustered points degrade towards a scan of the part.
namespace resources {

class fceNearestVertex {
 public:
  // points: the donor part's vertex table entries, in donor order.
  fceNearestVertex(std::vector<fceVec> points, fceVec sourceOrigin);
  // The index into points of the vertex nearest to origin + v.
  std::size_t nearest(fceVec origin, fceVec v) const;

 private:
  double distance(fceVec origin, fceVec v, std::size_t k) const;
  std::array<std::size_t, 3> cellOf(const std::array<double, 3>& p) const;
  std::size_t cellIndex(std::size_t x, std::size_t y, std::size_t z) const;

  std::vector<fceVec> points_;
  fceVec sourceOrigin_;
  std::array<double, 3> low_{};
  std::array<double, 3> size_{};
  std::array<std::size_t, 3> cells_{1, 1, 1};
  // The points of cell c are order_[start_[c]] to order_[start_[c + 1] - 1],
  // ascending.
  std::vector<std::size_t> start_;
  std::vector<std::size_t> order_;
  double magnitude_ = 0;
};

}  // namespace resources
