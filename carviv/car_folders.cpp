/*
 * Finds the car archives of a folder by listing it and each of its immediate subfolders. Both
 * levels share one name match, and a subfolder that cannot be listed is set aside with its reason
 * instead of ending the search. The stricter variant runs the same search but returns the first
 * such reason as its own error.
 */
#include <algorithm>

#include "carviv/carviv.hpp"
#include "carviv/folder_listing.hpp"
#include "carviv/paths.hpp"
#include "common/utf8.hpp"

namespace carviv {

namespace {

// The path keeps the stored spelling, so it also opens where file names are case-sensitive. The
// listing is in byte order, so CAR.VIV wins over car.viv when a folder holds both.
std::optional<std::string> carVivIn(const std::string& folder,
                                    const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    if (!entry.isDirectory && common::equalFold(entry.name, "car.viv")) {
      return joinPath(folder, entry.name);
    }
  }
  return std::nullopt;
}

}  // namespace

common::Result<std::optional<std::string>> carVivPath(const std::string& folder) {
  const auto entries = listFolder(folder);
  if (!entries) return std::unexpected(entries.error());
  return carVivIn(folder, *entries);
}

common::Result<CarArchives> findCarArchives(const std::string& root) {
  const auto entries = listFolder(root);
  if (!entries) return std::unexpected(entries.error());

  struct Found {
    std::string sortKey;
    std::string path;
  };
  std::vector<Found> found;
  const auto add = [&found](std::string path) {
    // The key has to be built before path is moved from; the braces guarantee that left-to-right
    // order.
    found.push_back({common::toLower(folderName(path)), std::move(path)});
  };
  CarArchives archives;
  if (auto path = carVivIn(root, *entries)) add(std::move(*path));
  for (const FolderEntry& entry : *entries) {
    if (!entry.isDirectory) continue;
    auto path = carVivPath(joinPath(root, entry.name));
    if (!path) {
      archives.Unlisted.push_back({entry.name, path.error()});
    } else if (*path) {
      add(std::move(**path));
    }
  }

  // Tied keys, such as Car00 and car00, keep the order they were found in, with root's own archive
  // first.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.sortKey < b.sortKey; });
  archives.Paths.reserve(found.size());
  for (Found& car : found) archives.Paths.push_back(std::move(car.path));
  return archives;
}

common::Result<std::vector<std::string>> carDirectories(const std::string& root) {
  auto archives = findCarArchives(root);
  if (!archives) return std::unexpected(archives.error());
  if (!archives->Unlisted.empty()) return std::unexpected(archives->Unlisted.front().Reason);
  return std::move(archives->Paths);
}

}  // namespace carviv
