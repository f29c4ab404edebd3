/*
 * Treats a list of byte pieces as one file addressed by absolute offset. Each append records where
 * its piece starts, so visit can find an offset by binary search and walk on from piece to piece.
 * Both holds and copy check the offset before they hand over to visit, which does not check it
 * itself.
 */
#include "viv/layout.hpp"

#include <algorithm>
#include <cstring>

namespace viv {

void Layout::append(common::SharedBytes piece) {
  if (piece.empty()) return;
  // starts_ and pieces_ share their indexes, and skipping empty pieces keeps starts_ strictly
  // rising.
  starts_.push_back(size_);
  size_ += piece.size();
  pieces_.push_back(std::move(piece));
}

std::vector<common::ByteSpan> Layout::spans() const {
  std::vector<common::ByteSpan> result;
  result.reserve(pieces_.size());
  for (const common::SharedBytes& piece : pieces_) {
    // Pieces that follow each other in memory, as the entries of a mapped
    // archive in their former order do, go out as one.
    if (!result.empty() && result.back().data() + result.back().size() == piece.data()) {
      result.back() = {result.back().data(), result.back().size() + piece.size()};
    } else {
      result.push_back(piece.span());
    }
  }
  return result;
}

// Needs offset below size_ unless length is 0, or piece.size() - from would wrap. With pieces of
// 16 and 10 bytes, offset 20 makes the search give 2; stepping back to piece 1 leaves from at 4,
// and later pieces begin at 0.
template <typename Visit>
void Layout::visit(std::uint64_t offset, std::uint64_t length, Visit visit) const {
  // The last piece that starts at or before offset.
  auto index = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                        starts_.begin());
  if (index == 0) return;
  for (--index; length > 0 && index < pieces_.size(); ++index) {
    const common::ByteSpan piece = pieces_[index].span();
    const auto from = static_cast<std::size_t>(offset - starts_[index]);
    const auto take =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.size() - from, length));
    if (!visit(piece.subspan(from, take))) return;
    offset += take;
    length -= take;
  }
}

bool Layout::holds(std::uint64_t offset, common::ByteSpan expected) const {
  // Subtracting from size_ instead of adding to offset cannot overflow.
  if (offset > size_ || expected.size() > size_ - offset) return false;
  bool equal = true;
  std::size_t compared = 0;
  visit(offset, expected.size(), [&](common::ByteSpan part) {
    // Most often the piece there is the very bytes expected.
    const std::uint8_t* wanted = expected.data() + compared;
    equal = part.data() == wanted || std::equal(part.begin(), part.end(), wanted);
    compared += part.size();
    return equal;
  });
  return equal;
}

common::ByteVector Layout::copy(std::uint64_t offset, std::size_t length) const {
  common::ByteVector out;
  if (offset >= size_) return out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset)));
  visit(offset, length, [&](common::ByteSpan part) {
    out.insert(out.end(), part.begin(), part.end());
    return true;
  });
  return out;
}

}  // namespace viv
