#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/bytes.hpp"

namespace viv {

// A file's bytes as consecutive pieces, each kept where it lives (a small
// buffer for a header, an entry's data in a mapped input), so that a large
// archive is written without being copied into one buffer first.
class Layout {
 public:
  void append(common::SharedBytes piece);

  std::uint64_t size() const { return size_; }
  // The pieces as spans, neighbours in memory joined.
  std::vector<common::ByteSpan> spans() const;
  // Whether the bytes from offset on equal expected; false when they would
  // reach past the end.
  bool holds(std::uint64_t offset, common::ByteSpan expected) const;
  // The bytes from offset to the end, at most length of them.
  common::ByteVector copy(std::uint64_t offset, std::size_t length) const;
  common::ByteVector join() const { return copy(0, static_cast<std::size_t>(size_)); }

 private:
  // Calls visit(bytes) for the parts of the pieces that cover
  // [offset, offset + length) in order, until visit returns false.
  template <typename Visit>
  void visit(std::uint64_t offset, std::uint64_t length, Visit visit) const;

  std::vector<common::SharedBytes> pieces_;
  // Where each piece starts.
  std::vector<std::uint64_t> starts_;
  std::uint64_t size_ = 0;
};

}  // namespace viv
