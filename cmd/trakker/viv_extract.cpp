// viv extract: an archive's entries to files in a folder, with the manifest
// that lets viv pack rebuild the archive as it was.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/console.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/new_folder.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/progress.hpp"
#include "cmd/trakker/resource_commands.hpp"
#include "cmd/trakker/viv_directory.hpp"
#include "common/atomic_write.hpp"
#include "common/file_system.hpp"
#include "common/path_text.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/models/fce_obj.hpp"
#include "resources/models/fce_texture_pages.hpp"
#include "resources/project/project.hpp"

namespace trakker {

namespace fs = std::filesystem;

namespace {

using common::joinPath;

// The folder that holds path ("." for a bare name).
std::string parentFolder(const std::string& path) {
  fs::path clean = common::toPath(path).lexically_normal();
  if (!clean.has_filename() && clean.has_parent_path()) clean = clean.parent_path();
  const fs::path parent = clean.parent_path();
  return parent.empty() ? std::string(".") : common::fromPath(parent);
}

}  // namespace

namespace {

// A model's material library that names the images of its pages among the
// extracted entries, in place of the one its project was made with.
void linkTextures(convertedResource& project, const viv::Entry& model,
                  std::span<const resources::extractedEntry> extracted) {
  const auto pages = resources::fceTexturePages(model.Name, extracted);
  if (pages.empty()) return;
  auto library =
      std::make_shared<common::ByteVector>(resources::fceMaterialLibrary(model.Data.span(), pages));
  for (auto& [name, produce] : project.files) {
    if (name != resources::kFCEMaterialLibrary) continue;
    produce = [library](const common::PieceWriter& write) { return write(*library); };
  }
}

// An entry as a file, or with sub a supported resource as its project folder.
// A resource that cannot be converted is kept as a file, with a warning; a
// project that the disk refuses fails the extraction.
common::Status addEntry(common::WriteBatch& batch, const viv::Entry& entry, const std::string& path,
                        bool sub, std::span<const resources::extractedEntry> extracted) {
  const std::string format = resourceFormat(entry.Name);
  if (sub && resources::Supported(format)) {
    const std::size_t before = batch.size();
    auto project = convertResource(format, entry.Data.span());
    if (project && format == "fce") linkTextures(*project, entry, extracted);
    auto added = project ? addResourceProject(batch, *project, path)
                         : common::Status(std::unexpected(project.error()));
    if (added) return {};
    if (project && !*project->conversionFailed) return added;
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

  // A folder that is not there yet is made whole or not at all; over an
  // existing one, everything is written to temporary files first and replaces
  // its target only when every file was written.
  std::error_code missing;
  const bool newFolder =
      fs::symlink_status(common::toPath(output), missing).type() == fs::file_type::not_found;
  auto folder = NewFolder::make(newFolder ? parentFolder(output) : output);
  if (!folder) return std::unexpected(folder.error());
  viv::vivManifest manifest;
  if (full) manifest = viv::newVivManifest(bytes->span(), *archive);

  common::WriteBatch batch =
      newFolder ? common::WriteBatch::intoNewFolder(output) : common::WriteBatch(output);
  // Every entry's file is named first: a model's material library refers to
  // the images extracted beside it by their files.
  std::vector<std::string> extracted;
  std::map<std::string, int> used = {{std::string(viv::kVivManifestName), 1}};
  for (const std::size_t index : chosen) {
    const viv::Entry& entry = archive->Entries[index];
    std::string file = viv::uniqueName(used, viv::safeName(entry.Name));
    // An entry named like the archive must not replace it, whatever path
    // leads to the archive; a folder that did not exist holds no archive.
    while (!newFolder && common::filesystem::sameFile(joinPath(output, file), input)) {
      file = viv::uniqueName(used, viv::safeName(entry.Name));
    }
    if (full) manifest.Entries[index].File = file;
    extracted.push_back(std::move(file));
  }
  std::vector<resources::extractedEntry> files;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const viv::Entry& entry = archive->Entries[chosen[i]];
    files.push_back({.name = entry.Name, .file = extracted[i], .data = entry.Data.span()});
  }
  ProgressLine progress("extracting", chosen.size(), "entries");
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    progress.update(i);
    const viv::Entry& entry = archive->Entries[chosen[i]];
    if (auto added = addEntry(batch, entry, joinPath(output, extracted[i]), sub, files); !added) {
      return added;
    }
  }
  if (full) {
    const std::string manifestPath = joinPath(output, std::string(viv::kVivManifestName));
    const std::string json = viv::vivManifestJSON(manifest);
    if (auto added = batch.add(manifestPath, common::asBytes(json)); !added) return added;
  }
  if (auto committed = batch.commit(); !committed) return committed;
  folder->keep();
  // Names from the archive reach a terminal only as harmless text, as in viv
  // ls; a pipe or file gets their bytes.
  const bool terminal = isTerminal(stdout);
  for (const std::string& file : extracted) {
    const std::string path = joinPath(output, terminal ? cleanCell(file) : file);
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
