#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace studio {

// How much of a car's past the history keeps: the newest versions up to this
// many and this many bytes together, and always the newest one.
struct HistoryBounds {
  std::size_t versions = 20;
  std::uint64_t bytes = 256ull << 20;
};

// The folder of the installation, below its root, that holds the history; the
// game reads nothing there.
inline constexpr std::string_view kHistoryFolder = ".trakker-history";

// One archive that a save replaced.
struct HistoryVersion {
  std::string id;
  // When it was replaced, in seconds since 1970 (UTC).
  std::int64_t time = 0;
  // What the save that replaced it changed.
  std::string change;
  std::uint64_t size = 0;
};

// The earlier versions of one car's archive, each kept as its whole bytes in
// a file of its own under root/folder, with a small description beside it.
// A version is listed only once its bytes are whole on the disk, and the
// description goes in first, so a kill at any moment leaves every listed
// version whole.
class History {
 public:
  History(std::string root, std::string folder, HistoryBounds bounds = {});

  // Keeps bytes as the newest version, then drops the oldest past the bounds;
  // gives the new version's id.
  common::Result<std::string> keep(common::ByteSpan bytes, std::string_view change) const;
  // Removes the version again, for a save that then failed.
  void drop(std::string_view id) const;
  // Newest first.
  std::vector<HistoryVersion> versions() const;
  common::Result<common::ByteVector> read(std::string_view id) const;

 private:
  std::string path(std::string_view id, std::string_view extension) const;
  void trim() const;

  std::string root_;
  std::string folder_;
  HistoryBounds bounds_;
};

}  // namespace studio
