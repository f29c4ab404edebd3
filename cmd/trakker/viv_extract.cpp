// viv extract: an archive's entries to files in a folder, with the manifest
// that lets viv pack rebuild the archive as it was.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/resource_commands.hpp"
#include "cmd/trakker/viv_directory.hpp"
#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/project.hpp"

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

// Whether both paths name one existing folder.
bool sameFolder(const fs::path& left, const fs::path& right) {
  std::error_code error;
  return fs::equivalent(left, right, error) && !error;
}

}  // namespace

std::string safeName(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string cleaned = replaceInvalidRuns(lastElement(slashed));
  if (cleaned.empty() || cleaned == "." || cleaned == ".." || cleaned == "/") return "entry";
  return cleaned;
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

common::Status extractViv(const std::string& input, const std::string& output,
                          const std::vector<std::string>& selected, bool sub,
                          const validationFlags& validation) {
  auto bytes = readInput(input, "");
  if (!bytes) return std::unexpected(bytes.error());
  const auto archive = viv::Read(*bytes);
  if (!archive) return std::unexpected(common::wrap(input, archive.error()));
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

  const FolderSyncBatch batch;
  std::map<std::string, int> used = {{std::string(kVivManifestName), 1}};
  // An entry named like the archive must not replace it when the archive
  // lies in the output folder.
  const fs::path inputPath = common::toPath(input);
  if (sameFolder(fs::absolute(inputPath, error).parent_path(), common::toPath(output))) {
    used[common::toLower(common::fromPath(inputPath.filename()))] = 1;
  }
  for (const std::size_t index : chosen) {
    const viv::Entry& entry = archive->Entries[index];
    const std::string file = uniqueName(used, safeName(entry.Name));
    if (full) manifest.Entries[index].File = file;
    const std::string path = joinPath(output, file);
    const std::string format = resourceFormat(entry.Name);
    if (sub && resources::Supported(format)) {
      if (auto written = extractResourceDirectory(format, entry.Data.span(), path); !written) {
        return std::unexpected(common::wrap(entry.Name, written.error()));
      }
    } else if (auto written = writeFileAtomic(path, entry.Data.span()); !written) {
      return written;
    }
    if (auto shown = writeStdout(fmt::format("extracted {}\n", path)); !shown) return shown;
  }
  if (!full) return {};
  return writeFileAtomic(joinPath(output, std::string(kVivManifestName)),
                         vivManifestJSON(manifest));
}

common::Status vivExtract(const Words& args) {
  FlagSet flags("viv extract");
  const std::string& output = flags.text("o", ".", "output directory");
  const bool& sub = flags.boolean("sub", false, "unpack supported resources into subdirectories");
  const validationFlags validation = addValidationFlags(flags);
  const auto positional =
      parseWords(flags, args, 1, SIZE_MAX,
                 "usage: trakker viv extract INPUT.VIV [ENTRY ...] [-o DIR] [--sub] "
                 "[--validate car] [--max-texture-size N]");
  if (!positional) return std::unexpected(positional.error());
  const std::vector<std::string> selected(positional->begin() + 1, positional->end());
  return extractViv((*positional)[0], output, selected, sub, validation);
}

}  // namespace trakker
