#pragma once

#include <cstddef>

#include "common/bytes.hpp"
#include "common/mapped_file.hpp"

namespace resources {

// Gives the pages of a mapped text back to the system behind a reader that
// goes through it once from the front, every kRun bytes and at the end, so
// that a large text and what is made of it are not held at once.
class textRelease {
 public:
  static constexpr std::size_t kRun = std::size_t{4} << 20;

  explicit textRelease(common::ByteSpan text) : text_(text) {}
  ~textRelease() { common::releaseMappedPages(text_.subspan(released_, read_ - released_)); }
  textRelease(const textRelease&) = delete;
  textRelease& operator=(const textRelease&) = delete;

  // The reader is done with the text before at (at most its size).
  void readTo(std::size_t at) {
    read_ = at;
    if (read_ - released_ >= kRun) {
      common::releaseMappedPages(text_.subspan(released_, read_ - released_));
      released_ = read_;
    }
  }

 private:
  common::ByteSpan text_;
  std::size_t read_ = 0;
  std::size_t released_ = 0;
};

}  // namespace resources
