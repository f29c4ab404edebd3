// viv extract: an archive's entries to files in a folder, with the manifest
// that lets viv pack rebuild the archive as it was.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/progress.hpp"
#include "cmd/trakker/resource_commands.hpp"
#include "cmd/trakker/viv_directory.hpp"
#include "common/atomic_write.hpp"
#include "common/file_system.hpp"
#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/project/project.hpp"

namespace trakker {

namespace fs = std::filesystem;

namespace {

// Where the last path element starts, once trailing separators are gone.
std::string_view lastElement(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
#endif
  if (path.empty()) return path;
  const std::size_t last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return "/";
  path = path.substr(0, last + 1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Each run of bytes that is not valid UTF-8 becomes one "_".
std::string replaceInvalidRuns(std::string_view text) {
  std::string out;
  bool inRun = false;
  for (std::size_t position = 0; position < text.size();) {
    const common::Rune rune = common::decodeRune(text, position);
    if (rune.valid) {
      out.append(text.substr(position, rune.size));
    } else if (!inRun) {
      out += '_';
    }
    inRun = !rune.valid;
    position += rune.size;
  }
  return out;
}

using common::joinPath;

// Names longer than this many bytes are shortened, leaving room for the
// " (N)" of a unique name within what file systems take (255).
constexpr std::size_t kLongestName = 240;

// The name cut to kLongestName bytes at a character's start, keeping a short
// extension.
std::string fitName(const std::string& name) {
  if (name.size() <= kLongestName) return name;
  const std::size_t dot = extensionDot(name);
  const std::string extension =
      dot != std::string::npos && name.size() - dot <= 32 ? name.substr(dot) : std::string();
  std::size_t keep = kLongestName - extension.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + extension;
}

}  // namespace

std::string safeName(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string cleaned = replaceInvalidRuns(lastElement(slashed));
  if (cleaned.empty() || cleaned == "." || cleaned == ".." || cleaned == "/") return "entry";
  return fitName(cleaned);
}

std::string uniqueName(std::map<std::string, int>& used, std::string_view name) {
  const std::string key = common::toLower(name);
  if (++used[key] == 1) return std::string(name);
  const std::size_t dot = extensionDot(name);
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  std::string candidate;
  while (true) {
    candidate = fmt::format("{} ({}){}", base, used[key], extension);
    const auto taken = used.find(common::toLower(candidate));
    if (taken == used.end() || taken->second == 0) break;
    ++used[key];
  }
  ++used[common::toLower(candidate)];
  return candidate;
}

namespace {

// An entry as a file, or with sub a supported resource as its project folder.
// A resource that cannot be converted is kept as a file, with a warning.
common::Status addEntry(common::WriteBatch& batch, const viv::Entry& entry, const std::string& path,
                        bool sub) {
  const std::string format = resourceFormat(entry.Name);
  if (sub && resources::Supported(format)) {
    const std::size_t before = batch.size();
    const auto project = convertResource(format, entry.Data.span());
    auto added = project ? addResourceProject(batch, *project, path)
                         : common::Status(std::unexpected(project.error()));
    if (added) return {};
    batch.discardFrom(before);
    warn(fmt::format("{}: kept as a file: {}", entry.Name, added.error().message));
  }
  return batch.add(path, entry.Data.span());
}

}  // namespace

common::Status extractViv(const std::string& input, const std::string& output,
                          const std::vector<std::string>& selected, bool sub,
                          const validationFlags& validation) {
  auto bytes = readInput(input, "");
  if (!bytes) return std::unexpected(bytes.error());
  const auto archive = readArchive(input, *bytes);
  if (!archive) return std::unexpected(archive.error());
  if (auto valid = validation.check(*archive); !valid) return valid;

  std::vector<std::size_t> chosen;
  for (const std::string& name : selected) {
    const auto index = archive->Find(name);
    if (!index) return common::failf("entry {} not found in {}", common::quote(name), input);
    chosen.push_back(*index);
  }
  const bool full = selected.empty();
  if (full) {
    for (std::size_t i = 0; i < archive->Entries.size(); ++i) chosen.push_back(i);
  }

  std::error_code error;
  fs::create_directories(common::toPath(output), error);
  if (error) return std::unexpected(common::fileSystemError("mkdir", output, error));
  vivManifest manifest;
  if (full) manifest = newVivManifest(bytes->span(), *archive);

  // Everything is written to temporary files first and replaces its target
  // only when every file was written.
  common::WriteBatch batch(output);
  std::vector<std::string> extracted;
  std::map<std::string, int> used = {{std::string(kVivManifestName), 1}};
  ProgressLine progress("extracting", chosen.size(), "entries");
  for (const std::size_t index : chosen) {
    progress.update(extracted.size());
    const viv::Entry& entry = archive->Entries[index];
    std::string file = uniqueName(used, safeName(entry.Name));
    // An entry named like the archive must not replace it, whatever path
    // leads to the archive.
    while (common::filesystem::sameFile(joinPath(output, file), input)) {
      file = uniqueName(used, safeName(entry.Name));
    }
    if (full) manifest.Entries[index].File = file;
    const std::string path = joinPath(output, file);
    if (auto added = addEntry(batch, entry, path, sub); !added) return added;
    extracted.push_back(path);
  }
  if (full) {
    const std::string manifestPath = joinPath(output, std::string(kVivManifestName));
    const std::string json = vivManifestJSON(manifest);
    if (auto added = batch.add(manifestPath, common::asBytes(json)); !added) return added;
  }
  if (auto committed = batch.commit(); !committed) return committed;
  for (const std::string& path : extracted) {
    if (auto shown = writeStdout(fmt::format("extracted {}\n", path)); !shown) return shown;
  }
  return {};
}

common::Status vivExtract(const Words& args) {
  FlagSet flags("viv extract");
  const std::string& output = flags.text("o", ".", "output directory");
  const bool& sub = flags.boolean("sub", false, "unpack supported resources into subdirectories");
  const validationFlags validation = addValidationFlags(flags);
  const auto positional = parseWords(flags, args, 1, SIZE_MAX, commandUsage("viv", "extract"));
  if (!positional) return std::unexpected(positional.error());
  const std::vector<std::string> selected(positional->begin() + 1, positional->end());
  return extractViv((*positional)[0], output, selected, sub, validation);
}

}  // namespace trakker
