// viv pack: a folder back into an archive, in the layout the extraction
// manifest recorded whenever the entries still fit it.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/progress.hpp"
#include "cmd/trakker/resource_commands.hpp"
#include "cmd/trakker/viv_directory.hpp"
#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"
#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "fedata/fedata.hpp"
#include "resources/project/project.hpp"
#include "validation/car.hpp"

namespace trakker {

namespace fs = std::filesystem;

namespace {

// Makes a path absolute and resolves "." and ".." by text alone, without looking at links. A
// trailing separator goes too: in /work, "cars/" becomes "/work/cars/" and then "/work/cars".
// Without that, the default output of vivPack would be "/work/cars/.viv". A bare root such as "/"
// stays as it is. The caller must check error before using the result.
std::string absoluteClean(const std::string& path, std::error_code& error) {
  fs::path absolute = fs::absolute(common::toPath(path), error).lexically_normal();
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return common::fromPath(absolute);
}

using common::joinPath;

bool isAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a path is target, or a spelling of it that a folder without regard
// to case takes for the same file. Only names that match so are looked up on
// disk; the target's name is lowered once for them all.
class SamePath {
 public:
  explicit SamePath(const std::string& target)
      : target_(target),
        name_(common::toLower(common::fromPath(common::toPath(target).filename()))),
        asciiName_(isAscii(name_)) {}

  // name is the last element of path.
  bool operator()(const std::string& path, std::string_view name) const {
    if (path == target_) return true;
    // Where both names are ASCII, lower-casing them is plain and cheap.
    if (asciiName_ && isAscii(name) && common::asciiLower(name) != name_) return false;
    return common::toLower(name) == name_ && common::filesystem::sameFile(path, target_);
  }

 private:
  const std::string& target_;
  std::string name_;
  bool asciiName_;
};

// A file of the folder: read once every entry's place is known, so that the
// files are read in the archive's order; or a resource packed from a folder.
struct Collected {
  std::string relative;
  std::string path;
  common::SharedBytes packed;
  std::uint64_t size = 0;
};

class Walk {
 public:
  Walk(const std::string& output, bool sub) : output_(output), sub_(sub) {}

  common::Status folder(const fs::path& path, const std::string& relative) {
    const auto entries = common::folderEntries(path);
    if (!entries) return std::unexpected(entries.error());
    for (const fs::directory_entry& entry : *entries) {
      const std::string name = common::fromPath(entry.path().filename());
      const std::string child = relative.empty() ? name : relative + kSeparator + name;
      if (auto visited = visit(entry, name, child); !visited) return visited;
    }
    return {};
  }

  // archiveOrder keeps pointers to these elements, so the walk must stay alive and the vector
  // unchanged while its result is in use.
  std::vector<Collected>& found() { return found_; }

 private:
#ifdef _WIN32
  static constexpr char kSeparator = '\\';
#else
  static constexpr char kSeparator = '/';
#endif

  common::Status visit(const fs::directory_entry& entry, const std::string& name,
                       const std::string& relative) {
    const std::string path = common::fromPath(entry.path());
    // One look tells the kind and the size of a regular file.
    std::uint64_t size = 0;
    const common::filesystem::FileKind kind = common::filesystem::kindOf(path, false, size);
    if (kind == common::filesystem::FileKind::other ||
        kind == common::filesystem::FileKind::missing) {
      std::error_code error;
      (void)entry.symlink_status(error);
      if (error) return std::unexpected(common::fileSystemError("lstat", path, error));
    }
    if (kind == common::filesystem::FileKind::directory) {
      return folderEntry(entry.path(), path, relative);
    }
    if (relative == viv::kVivManifestName || output_(path, name)) return {};
    if (kind != common::filesystem::FileKind::regular) {
      return common::failf("{} is not a regular file", path);
    }
    found_.push_back({relative, path, {}, size});
    return {};
  }

  common::Status folderEntry(const fs::path& folderPath, const std::string& path,
                             const std::string& relative) {
    const std::string format = resourceFormat(common::fromPath(folderPath.filename()));
    // The format comes from the folder's name. A folder whose name gives no supported format is
    // walked like any other.
    if (!resources::Supported(format)) return folder(folderPath, relative);
    if (!sub_) {
      std::error_code error;
      const auto project =
          fs::symlink_status(folderPath / std::string(resources::kManifestName), error);
      // Without --sub, such a folder is refused only if it holds a resource manifest. Otherwise
      // its files become entries one by one.
      if (!fs::exists(project)) return folder(folderPath, relative);
      return common::failf("{} is an extracted resource; use --sub to rebuild it", path);
    }
    auto packed = packResourceDirectory(format, path, "");
    if (!packed) return std::unexpected(common::wrap(path, packed.error()));
    found_.push_back({relative, "", common::SharedBytes::own(std::move(*packed))});
    return {};
  }

  SamePath output_;
  bool sub_;
  std::vector<Collected> found_;
};

}  // namespace

// Gives nothing when the folder has no manifest, which is no error, and fails when there is one
// that cannot be read, parsed or accepted by checkVivManifest.
common::Result<std::optional<viv::vivManifest>> readVivManifest(const std::string& directory) {
  const std::string path = joinPath(directory, viv::kVivManifestName);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(common::toPath(path), error);
  // A missing file may also set error, so this test has to come before the one for error. In the
  // other order a folder without a manifest could not be packed.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) return std::unexpected(common::fileSystemError("lstat", path, error));
  if (!fs::is_regular_file(status)) return common::failf("{} is not a regular file", path);
  auto text = common::readFile(path);
  if (!text) return std::unexpected(text.error());
  auto manifest = viv::parseVivManifest(*text);
  if (!manifest) return std::unexpected(common::wrap(path, manifest.error()));
  if (auto checked = viv::checkVivManifest(*manifest); !checked) {
    return std::unexpected(common::wrap(path, checked.error()));
  }
  return manifest;
}

namespace {

// A found file and its entry's name.
struct Placed {
  const Collected* file;
  std::string name;
};

// The found files in the archive's order: the manifest's entries first, in its
// order and under its names, then the rest in the order of the walk.
common::Result<std::vector<Placed>> archiveOrder(const std::vector<Collected>& found,
                                                 const std::string& directory,
                                                 const std::string& output,
                                                 const std::optional<viv::vivManifest>& manifest) {
  std::vector<Placed> ordered;
  ordered.reserve(found.size());
  std::vector<bool> taken(found.size(), false);
  const SamePath isOutput(output);
  if (manifest) {
    std::unordered_map<std::string_view, std::size_t> byRelative;
    for (std::size_t i = 0; i < found.size(); ++i) byRelative.emplace(found[i].relative, i);
    for (const viv::vivManifestEntry& entry : manifest->Entries) {
      if (isOutput(joinPath(directory, entry.File), entry.File)) {
        return common::failf("output archive would overwrite entry file {}",
                             common::quote(entry.File));
      }
      const auto at = byRelative.find(entry.File);
      if (at == byRelative.end() || taken[at->second]) continue;
      taken[at->second] = true;
      ordered.push_back({&found[at->second], entry.name()});
    }
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (taken[i]) continue;
    std::string name = found[i].relative;
    std::replace(name.begin(), name.end(), '\\', '/');
    ordered.push_back({&found[i], std::move(name)});
  }
  return ordered;
}

// The bytes of every file in order. With standIns, files are not read but
// stood in for, and the archive's writer copies them file to file; otherwise
// each is seen through a mapping of its file. Either way packing holds no
// more of the folder in memory than the pages it looks at.
common::Result<std::vector<common::SharedBytes>> readCollected(const std::vector<Placed>& ordered,
                                                               bool standIns) {
  std::optional<std::vector<common::SharedBytes>> stoodIn;
  if (standIns) {
    std::vector<std::string> paths;
    std::vector<std::uint64_t> sizes;
    for (const Placed& placed : ordered) {
      if (placed.file->path.empty()) continue;
      paths.push_back(placed.file->path);
      sizes.push_back(placed.file->size);
    }
    stoodIn = common::standInFiles(paths, sizes);
  }
  std::vector<common::SharedBytes> bytes;
  bytes.reserve(ordered.size());
  std::size_t next = 0;
  for (const Placed& placed : ordered) {
    if (placed.file->path.empty()) {
      bytes.push_back(placed.file->packed);
      continue;
    }
    if (stoodIn) {
      bytes.push_back((*stoodIn)[next++]);
      continue;
    }
    auto mapped = common::mapFile(placed.file->path);
    if (!mapped) return std::unexpected(mapped.error());
    bytes.push_back(std::move(*mapped));
  }
  return bytes;
}

// Whether restoring the manifest's layout compares no entry's bytes: its
// ranges do not overlap, and its first gap holds a directory that places
// every entry exactly where the manifest does, so that every comparison
// meets the entry's own bytes.
bool layoutComparesNoBytes(const std::optional<viv::vivManifest>& manifest) {
  if (!manifest) return true;
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  for (const viv::vivGap& gap : manifest->Gaps) {
    ranges.emplace_back(gap.Offset, static_cast<std::int64_t>(gap.Data.size()));
  }
  for (const viv::vivManifestEntry& entry : manifest->Entries) {
    ranges.emplace_back(entry.Offset, entry.Size);
  }
  std::ranges::sort(ranges);
  std::int64_t end = 0;
  for (const auto& [offset, size] : ranges) {
    if (offset < end || size < 0 || size > INT64_MAX - offset) return false;
    end = offset + size;
  }
  if (manifest->Gaps.empty() || manifest->Gaps.front().Offset != 0) return false;
  const auto directory =
      viv::ReadDirectory(manifest->Gaps.front().Data.span(), static_cast<std::uint64_t>(end));
  if (!directory || directory->size() != manifest->Entries.size()) return false;
  for (std::size_t i = 0; i < directory->size(); ++i) {
    const viv::DirectoryEntry& stored = (*directory)[i];
    const viv::vivManifestEntry& entry = manifest->Entries[i];
    if (stored.Name != entry.name() || stored.Offset != entry.Offset ||
        stored.Length != entry.Size) {
      return false;
    }
  }
  return true;
}

}  // namespace

common::Result<viv::File> collectVivEntries(const std::string& directory, const std::string& output,
                                            const std::optional<viv::vivManifest>& manifest,
                                            bool sub, bool standIns) {
  Walk walk(output, sub);
  if (auto walked = walk.folder(common::toPath(directory), ""); !walked) {
    return std::unexpected(walked.error());
  }
  const auto ordered = archiveOrder(walk.found(), directory, output, manifest);
  if (!ordered) return std::unexpected(ordered.error());
  // A car's records are read for its warnings (warnCarFailures), and with them
  // the rest of its files.
  const bool car = std::ranges::any_of(*ordered, [](const Placed& placed) {
    return validation::isFedata(common::toLower(placed.name));
  });
  auto bytes = readCollected(*ordered, standIns && !car);
  if (!bytes) return std::unexpected(bytes.error());
  viv::File archive;
  archive.Entries.reserve(ordered->size());
  for (std::size_t i = 0; i < ordered->size(); ++i) {
    archive.Entries.push_back({std::move((*ordered)[i].name), std::move((*bytes)[i])});
  }
  return archive;
}

namespace {

// A folder that holds a fedata record is a car: what the car profile finds
// wrong with it (a skin of 24 bits or run-length coded, say, which the game
// does not show) is told before the modder starts the game, without refusing
// the archive as --validate car does. A file that is merely named like a
// record makes no car.
void warnCarFailures(const viv::File& archive) {
  const bool car = std::ranges::any_of(archive.Entries, [](const viv::Entry& entry) {
    return validation::isFedata(common::toLower(entry.Name)) &&
           fedata::Parse(entry.Data.span()).has_value();
  });
  if (!car) return;
  const auto report = validation::Check("car", archive, 0);
  if (!report) return;
  for (const validation::Issue& issue : report->Issues) {
    if (issue.Severity == "error") warn(fmt::format("{}: {}", issue.Entry, issue.Message));
  }
}

}  // namespace

common::Status vivPack(const Words& args) {
  FlagSet flags("viv pack");
  const std::string& outputFlag =
      flags.text("o", "", "output archive (default: DIR.viv next to the input directory)");
  const bool& sub = flags.boolean(
      "sub", false, "pack supported resource subdirectories before assembling the VIV");
  const validationFlags validation = addValidationFlags(flags);
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("viv", "pack"));
  if (!positional) return std::unexpected(positional.error());
  if (auto options = validation.checkOptions(); !options) return options;

  std::error_code error;
  const std::string directory = absoluteClean((*positional)[0], error);
  if (error) return std::unexpected(common::fileSystemError("abs", (*positional)[0], error));
  const fs::file_status status = fs::status(common::toPath(directory), error);
  if (error) return std::unexpected(common::fileSystemError("stat", directory, error));
  if (!fs::is_directory(status)) return common::failf("{} is not a directory", directory);
  const std::string output =
      absoluteClean(outputFlag.empty() ? directory + ".viv" : outputFlag, error);
  if (error) return std::unexpected(common::fileSystemError("abs", outputFlag, error));
  if (output == joinPath(directory, viv::kVivManifestName)) {
    return common::failf("output archive would overwrite {}", viv::kVivManifestName);
  }

  const auto manifest = readVivManifest(directory);
  if (!manifest) return std::unexpected(manifest.error());
  // Files that nothing reads before the write are not read at all: the writer
  // copies them into the archive.
  const bool standIns = validation.profile.empty() && layoutComparesNoBytes(*manifest);
  const auto archive = collectVivEntries(directory, output, *manifest, sub, standIns);
  if (!archive) return std::unexpected(archive.error());
  if (auto valid = validation.check(*archive); !valid) return valid;
  if (validation.profile.empty()) warnCarFailures(*archive);

  auto layout = viv::restoreVivLayout(*manifest, *archive);
  if (!layout) {
    auto canonical = archive->Canonical();
    if (!canonical) return std::unexpected(canonical.error());
    layout = std::move(*canonical);
  }
  const auto pieces = layout->spans();
  ProgressLine progress("packing", layout->size(), "bytes");
  const auto produce = [&pieces, &progress](const common::PieceWriter& write) -> common::Status {
    std::uint64_t done = 0;
    for (const common::ByteSpan piece : pieces) {
      if (auto written = write(piece); !written) return written;
      progress.update(done += piece.size());
    }
    return {};
  };
  if (auto written = common::writeFileAtomic(output, produce); !written) return written;
  return writeStdout(fmt::format("packed {} {} into {} ({} bytes)\n", archive->Entries.size(),
                                 entryWord(archive->Entries.size()), output, layout->size()));
}

}  // namespace trakker
