// fce|fsh|art|bnk|ctb|ltb extract and pack: a resource file to its project
// folder and back.
#include "cmd/trakker/resource_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "common/file_io.hpp"
#include "common/mapped_file.hpp"
#include "common/path_text.hpp"
#include "common/utf8.hpp"
#include "resources/fce_rebuild.hpp"
#include "resources/project.hpp"

namespace trakker {

namespace fs = std::filesystem;

namespace {

// Every regular file under folder, by its relative name with "/", in lexical
// order of the walk, as read(path) gives it; skip is left out.
template <typename Files, typename Read>
common::Status collectFiles(const fs::path& folder, const std::string& relative,
                            const std::string& skip, Read read, Files& found) {
  const auto entries = common::folderEntries(folder);
  if (!entries) return std::unexpected(entries.error());
  std::error_code error;
  for (const fs::directory_entry& entry : *entries) {
    const std::string path = common::fromPath(entry.path());
    const std::string name = relative + common::fromPath(entry.path().filename());
    const fs::file_status status = entry.symlink_status(error);
    if (error) return std::unexpected(common::fileSystemError("lstat", path, error));
    if (fs::is_directory(status)) {
      if (auto walked = collectFiles(entry.path(), name + "/", skip, read, found); !walked) {
        return walked;
      }
      continue;
    }
    if (path == skip) continue;
    if (!fs::is_regular_file(status)) return common::failf("{} is not a regular file", path);
    auto bytes = read(path);
    if (!bytes) return std::unexpected(bytes.error());
    found.emplace(name, std::move(*bytes));
  }
  return {};
}

common::Status extractCommand(const std::string& format, const std::string& input,
                              const std::string& output, std::int64_t limit) {
  // The input is only read, so it may stay mapped while the project is written.
  const auto bytes = readInput(input, "");
  if (!bytes) return std::unexpected(bytes.error());
  if (auto valid = resources::Validate(format, bytes->span(), limit); !valid) {
    return std::unexpected(common::wrap(input, valid.error()));
  }
  const std::string folder = output.empty() ? input + ".d" : output;
  if (auto extracted = extractResourceDirectory(format, bytes->span(), folder); !extracted) {
    return extracted;
  }
  return writeStdout(fmt::format("extracted {} to {}\n", input, folder));
}

common::Status packCommand(const std::string& format, const std::string& directory,
                           const std::string& output, std::int64_t limit) {
  std::error_code error;
  const std::string folder = common::fromPath(fs::absolute(common::toPath(directory), error));
  if (error) return std::unexpected(common::fileSystemError("abs", directory, error));
  std::string target = output;
  if (target.empty()) {
    target = folder.ends_with(".d") ? folder.substr(0, folder.size() - 2) : folder + "." + format;
  }
  target = common::fromPath(fs::absolute(common::toPath(target), error));
  if (error) return std::unexpected(common::fileSystemError("abs", output, error));

  const auto bytes = packResourceDirectory(format, folder, target);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto valid = resources::Validate(format, *bytes, limit); !valid) return valid;
  if (auto written = writeFileAtomic(target, *bytes); !written) return written;
  return writeStdout(fmt::format("packed {} into {} ({} bytes)\n", folder, target, bytes->size()));
}

}  // namespace

std::string resourceFormat(std::string_view name) {
  return common::fileExtension(name);
}

common::Status extractResourceDirectory(const std::string& format, common::ByteSpan data,
                                        const std::string& directory) {
  // The files' unchanged parts are written straight from data, and large texts
  // while they are made.
  const auto projectFiles = resources::ExtractFiles(format, common::SharedBytes::borrow(data));
  if (!projectFiles) return std::unexpected(projectFiles.error());
  std::error_code error;
  fs::create_directories(common::toPath(directory), error);
  if (error) return std::unexpected(common::fileSystemError("mkdir", directory, error));
  const FolderSyncBatch folders;
  AtomicWriteBatch files;
  std::vector<common::ByteSpan> spans;
  for (const auto& [name, file] : *projectFiles) {
    const std::string path =
        common::fromPath((common::toPath(directory) / common::toPath(name)).make_preferred());
    if (file.produce) {
      if (auto written = writeFileAtomicFrom(path, file.produce); !written) return written;
      continue;
    }
    spans.assign(file.pieces.begin(), file.pieces.end());
    if (auto written = files.write(path, spans); !written) return written;
  }
  return files.commit();
}

common::Result<common::ByteVector> packResourceDirectory(const std::string& format,
                                                         const std::string& directory,
                                                         const std::string& output) {
  // The project's files are read from mappings of them while it packs.
  std::map<std::string, common::SharedBytes> mapped;
  if (auto walked = collectFiles(common::toPath(directory), "", output, common::mapFile, mapped);
      !walked) {
    return std::unexpected(walked.error());
  }
  if (!mapped.contains(std::string(resources::kManifestName))) {
    return common::failf("{}: missing {}; use {} extract to create a resource project", directory,
                         resources::kManifestName, format);
  }
  resources::fileViews projectFiles;
  for (const auto& [name, bytes] : mapped) {
    projectFiles.emplace_hint(projectFiles.end(), name, bytes.span());
  }
  auto packed = resources::PackFiles(format, projectFiles);
  if (!packed) return std::unexpected(packed.error());
  for (const std::string& warning : packed->warnings)
    warn(fmt::format("{}: {}", directory, warning));
  return std::move(packed->bytes);
}

common::Status createFCECommand(const Words& args) {
  FlagSet flags("fce create");
  const std::string& output = flags.text("o", "", "output FCE (default INPUT with .fce extension)");
  const std::string& damagedPath =
      flags.text("damaged", "", "optional damaged OBJ with matching topology");
  const auto positional = parseFlags(flags, args);
  if (!positional) return std::unexpected(positional.error());
  if (positional->size() != 1) {
    return common::fail(
        "usage: trakker fce create INPUT.OBJ [-o OUTPUT.FCE] [--damaged DAMAGED.OBJ]");
  }
  const std::string& input = (*positional)[0];
  const auto model = common::readFile(input);
  if (!model) return std::unexpected(model.error());
  std::optional<common::ByteVector> damaged;
  if (!damagedPath.empty()) {
    auto read = common::readFile(damagedPath);
    if (!read) return std::unexpected(read.error());
    damaged = std::move(*read);
  }
  const auto fce = resources::CreateFCE(
      *model, damaged ? std::optional<common::ByteSpan>(*damaged) : std::nullopt);
  if (!fce) return std::unexpected(fce.error());
  const std::string target =
      output.empty() ? input.substr(0, std::min(extensionDot(input), input.size())) + ".fce"
                     : output;
  if (auto written = writeFileAtomic(target, *fce); !written) return written;
  return writeStdout(fmt::format("created {} from {} ({} bytes)\n", target, input, fce->size()));
}

common::Status resourceCommand(const std::string& format, const Words& args) {
  if (format == "fce" && !args.empty() && args[0] == "create") {
    return createFCECommand(Words(args.begin() + 1, args.end()));
  }
  if (args.empty() || (args[0] != "extract" && args[0] != "pack")) {
    return common::failf("usage: trakker {} extract INPUT [-o DIR] | pack DIR [-o FILE]", format);
  }
  const std::string& word = args[0];
  FlagSet flags(format + " " + word);
  const std::string& output = flags.text("o", "", "output directory or resource file");
  const std::int64_t& limit = flags.integer(
      "max-texture-size", 0, "optional maximum texture width/height (default unlimited)");
  const auto positional = parseFlags(flags, Words(args.begin() + 1, args.end()));
  if (!positional) return std::unexpected(positional.error());
  if (positional->size() != 1 || limit < 0) {
    return common::failf("usage: trakker {} {} INPUT [-o OUTPUT] [--max-texture-size N]", format,
                         word);
  }
  if (word == "extract") return extractCommand(format, (*positional)[0], output, limit);
  return packCommand(format, (*positional)[0], output, limit);
}

}  // namespace trakker
