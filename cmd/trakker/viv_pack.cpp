// viv pack: a folder back into an archive, in the layout the extraction
// manifest recorded whenever the entries still fit it.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/progress.hpp"
#include "cmd/trakker/resource_commands.hpp"
#include "cmd/trakker/viv_directory.hpp"
#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/project/project.hpp"

namespace trakker {

namespace fs = std::filesystem;

namespace {

std::string absoluteClean(const std::string& path, std::error_code& error) {
  fs::path absolute = fs::absolute(common::toPath(path), error).lexically_normal();
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return common::fromPath(absolute);
}

using common::joinPath;

// The same path, or a spelling of it that a folder without regard to case
// takes for the same file. Only names that match so are looked up on disk.
bool samePath(const std::string& left, const std::string& right) {
  if (left == right) return true;
  const auto name = [](const std::string& path) {
    return common::toLower(common::fromPath(common::toPath(path).filename()));
  };
  return name(left) == name(right) && common::filesystem::sameFile(left, right);
}

struct Collected {
  std::string relative;
  common::SharedBytes bytes;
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
      if (auto visited = visit(entry, child); !visited) return visited;
    }
    return {};
  }

  std::vector<Collected>& found() { return found_; }

 private:
#ifdef _WIN32
  static constexpr char kSeparator = '\\';
#else
  static constexpr char kSeparator = '/';
#endif

  common::Status visit(const fs::directory_entry& entry, const std::string& relative) {
    const std::string path = common::fromPath(entry.path());
    std::error_code error;
    const fs::file_status status = entry.symlink_status(error);
    if (error) return std::unexpected(common::fileSystemError("lstat", path, error));
    if (fs::is_directory(status)) return folderEntry(entry.path(), path, relative);
    if (relative == viv::kVivManifestName || samePath(path, output_)) return {};
    if (!fs::is_regular_file(status)) return common::failf("{} is not a regular file", path);
    auto bytes = common::readFile(path);
    if (!bytes) return std::unexpected(bytes.error());
    found_.push_back({relative, common::SharedBytes::own(std::move(*bytes))});
    return {};
  }

  common::Status folderEntry(const fs::path& folderPath, const std::string& path,
                             const std::string& relative) {
    const std::string format = resourceFormat(common::fromPath(folderPath.filename()));
    if (!resources::Supported(format)) return folder(folderPath, relative);
    if (!sub_) {
      std::error_code error;
      const auto project =
          fs::symlink_status(folderPath / std::string(resources::kManifestName), error);
      if (!fs::exists(project)) return folder(folderPath, relative);
      return common::failf("{} is an extracted resource; use --sub to rebuild it", path);
    }
    auto packed = packResourceDirectory(format, path, "");
    if (!packed) return std::unexpected(common::wrap(path, packed.error()));
    found_.push_back({relative, common::SharedBytes::own(std::move(*packed))});
    return {};
  }

  const std::string& output_;
  bool sub_;
  std::vector<Collected> found_;
};

}  // namespace

common::Result<std::optional<viv::vivManifest>> readVivManifest(const std::string& directory) {
  const std::string path = joinPath(directory, viv::kVivManifestName);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(common::toPath(path), error);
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

common::Result<viv::File> collectVivEntries(const std::string& directory, const std::string& output,
                                            const std::optional<viv::vivManifest>& manifest,
                                            bool sub) {
  Walk walk(output, sub);
  if (auto walked = walk.folder(common::toPath(directory), ""); !walked) {
    return std::unexpected(walked.error());
  }
  std::vector<Collected>& found = walk.found();
  std::vector<bool> taken(found.size(), false);
  viv::File archive;
  if (manifest) {
    for (const viv::vivManifestEntry& entry : manifest->Entries) {
      if (samePath(joinPath(directory, entry.File), output)) {
        return common::failf("output archive would overwrite entry file {}",
                             common::quote(entry.File));
      }
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (taken[i] || found[i].relative != entry.File) continue;
        archive.Entries.push_back({entry.name(), found[i].bytes});
        taken[i] = true;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (taken[i]) continue;
    std::string name = found[i].relative;
    std::replace(name.begin(), name.end(), '\\', '/');
    archive.Entries.push_back({std::move(name), found[i].bytes});
  }
  return archive;
}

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
  const auto archive = collectVivEntries(directory, output, *manifest, sub);
  if (!archive) return std::unexpected(archive.error());
  if (auto valid = validation.check(*archive); !valid) return valid;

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
