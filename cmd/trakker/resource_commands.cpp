// fce|fsh|art|bnk|ctb|ltb extract and pack: a resource file to its project
// folder and back.
#include "cmd/trakker/resource_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/new_folder.hpp"
#include "cmd/trakker/output.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"
#include "common/path_text.hpp"
#include "common/utf8.hpp"
#include "resources/models/fce_rebuild.hpp"
#include "resources/project/formats.hpp"
#include "resources/project/project.hpp"

namespace trakker {

namespace fs = std::filesystem;

namespace {

// Every regular file under folder, by its relative name with "/", in lexical
// order of the walk, as read(path) gives it; skip is left out.
template <typename Files, typename Read>
common::Status collectFiles(const fs::path& folder, const std::string& relative,
                            const std::string& skip, Read read, Files& found) {
  // Lists one folder and calls itself for each folder inside it, adding to the same found. The
  // first error ends the whole walk.
  const auto entries = common::folderEntries(folder);
  if (!entries) return std::unexpected(entries.error());
  std::error_code error;
  for (const fs::directory_entry& entry : *entries) {
    const std::string path = common::fromPath(entry.path());
    // relative is empty at the top and ends in "/" below it: file "b" in folder "a" is stored as
    // "a/b".
    const std::string name = relative + common::fromPath(entry.path().filename());
    // The status of the entry itself, not of what a link points to. A symbolic link is thus
    // neither a folder nor a regular file: it is never walked into, and it fails the check below.
    const fs::file_status status = entry.symlink_status(error);
    if (error) return std::unexpected(common::fileSystemError("lstat", path, error));
    if (fs::is_directory(status)) {
      if (auto walked = collectFiles(entry.path(), name + "/", skip, read, found); !walked) {
        return walked;
      }
      continue;
    }
    // Compared as text, so skip must be spelled just as the walk spells its paths; packCommand
    // makes both absolute for this. It comes before the file type check, so a skipped entry cannot
    // fail that one.
    if (path == skip) continue;
    if (!fs::is_regular_file(status)) return common::failf("{} is not a regular file", path);
    auto bytes = read(path);
    if (!bytes) return std::unexpected(bytes.error());
    found.emplace(name, std::move(*bytes));
  }
  return {};
}

// A project's files, read from mappings of them while it packs; output,
// when it lies in the folder, is left out.
struct MappedProject {
  // Owns the bytes that the spans in views point into, so the views may be used only while this
  // map is alive.
  std::map<std::string, common::SharedBytes> files;
  resources::fileViews views;
};

common::Result<MappedProject> mapProject(const std::string& format, const std::string& directory,
                                         const std::string& output) {
  MappedProject project;
  if (auto walked =
          collectFiles(common::toPath(directory), "", output, common::mapFile, project.files);
      !walked) {
    return std::unexpected(walked.error());
  }
  // The names are relative to the project folder, so a manifest in a subfolder, stored with that
  // folder's prefix, does not count. An empty folder fails here too.
  if (!project.files.contains(std::string(resources::kManifestName))) {
    return common::failf("{}: missing {}; use {} extract to create a resource project", directory,
                         resources::kManifestName, format);
  }
  // The map gives its names in ascending order, which is why each new view is hinted at the end.
  for (const auto& [name, bytes] : project.files) {
    project.views.emplace_hint(project.views.end(), name, bytes.span());
  }
  return project;
}

// A model project packed straight into target as the model is made, so that
// the model is never held whole: what the command prints, or nothing for a
// project that the other projects' way packs.
common::Result<std::optional<std::string>> packModelDirectory(const std::string& directory,
                                                              const std::string& target) {
  // The stream is made from these views, so mapped has to outlive the write below.
  const auto mapped = mapProject("fce", directory, target);
  if (!mapped) return std::unexpected(mapped.error());
  auto streamed = resources::streamFCEProject(mapped->views);
  if (!streamed) return std::unexpected(streamed.error());
  // Not a failure: packCommand takes the empty result as the sign to go on with
  // packResourceDirectory.
  if (!*streamed) return std::nullopt;
  for (const std::string& warning : (*streamed)->warnings) {
    warn(fmt::format("{}: {}", directory, warning));
  }
  const resources::fceModelStream& model = (*streamed)->model;
  // The model is made during this call, piece by piece, as its write function runs.
  if (auto written = common::writeFileAtomic(target, model.write); !written) {
    return std::unexpected(written.error());
  }
  return fmt::format("packed {} into {} ({} bytes)\n", directory, target, model.size);
}

// Validation comes before any folder is made, so an input that fails it leaves nothing on disk.
common::Status extractCommand(const std::string& format, const std::string& input,
                              const std::string& output, std::int64_t limit) {
  // The input is only read, so it may stay mapped while the project is written.
  const auto bytes = readInput(input, "");
  if (!bytes) return std::unexpected(bytes.error());
  if (auto valid = resources::Validate(format, bytes->span(), limit); !valid) {
    return std::unexpected(common::wrap(input, valid.error()));
  }
  // The default "car.fce.d" for "car.fce" is the name that packCommand turns back into "car.fce".
  const std::string folder = output.empty() ? input + ".d" : output;
  if (auto extracted = extractResourceDirectory(format, bytes->span(), folder); !extracted) {
    return extracted;
  }
  return writeStdout(fmt::format("extracted {} to {}\n", input, folder));
}

// Works out the target, then packs. An fce project is first tried as a stream; other projects, and
// those the stream declines, are built whole in memory, validated and then written.
common::Status packCommand(const std::string& format, const std::string& directory,
                           const std::string& output, std::int64_t limit) {
  std::error_code error;
  // The walk builds its paths from this folder, so an absolute folder and an absolute target let
  // collectFiles recognise the output by its text.
  const std::string folder = common::fromPath(fs::absolute(common::toPath(directory), error));
  if (error) return std::unexpected(common::fileSystemError("abs", directory, error));
  std::string target = output;
  if (target.empty()) {
    // "/w/car.fce.d" gives "/w/car.fce"; "/w/car" packed as fsh gives "/w/car.fsh". Either way the
    // default lies beside the folder, not in it.
    target = folder.ends_with(".d") ? folder.substr(0, folder.size() - 2) : folder + "." + format;
  }
  // A relative output is taken from the current directory, not from the project folder.
  target = common::fromPath(fs::absolute(common::toPath(target), error));
  if (error) return std::unexpected(common::fileSystemError("abs", output, error));

  if (format == "fce") {
    auto streamed = packModelDirectory(folder, target);
    if (!streamed) return std::unexpected(streamed.error());
    // A message here means that the target is already written, so only the report is left to do.
    if (*streamed) return writeStdout(**streamed);
  }
  const auto bytes = packResourceDirectory(format, folder, target);
  if (!bytes) return std::unexpected(bytes.error());
  // Checked before the write, so bytes that fail never replace an existing target.
  if (auto valid = resources::Validate(format, *bytes, limit); !valid) return valid;
  if (auto written = common::writeFileAtomic(target, *bytes); !written) return written;
  return writeStdout(fmt::format("packed {} into {} ({} bytes)\n", folder, target, bytes->size()));
}

}  // namespace

std::string resourceFormat(std::string_view name) {
  return resources::formatOfFile(name);
}

// Returns named producers that write their file only when called. They read from data, which is
// only borrowed, so the caller must keep it alive until the last producer has run.
common::Result<convertedResource> convertResource(const std::string& format,
                                                  common::ByteSpan data) {
  // The files' unchanged parts are written straight from data, and large texts
  // while they are made.
  auto extracted = resources::ExtractFiles(format, common::SharedBytes::borrow(data));
  if (!extracted) return std::unexpected(extracted.error());
  // Shared by all producers: each holds a copy of this pointer, which keeps the extracted files
  // alive after this function returns.
  const auto project = std::make_shared<resources::extractedFiles>(std::move(*extracted));
  convertedResource converted;
  for (const auto& [name, file] : *project) {
    // file is captured by reference into *project, valid because project is captured beside it.
    // failed is a copy of the handle, so setting the flag through it is seen by whoever holds
    // converted.
    converted.files.emplace_back(name, [project, &file, failed = converted.conversionFailed](
                                           const common::PieceWriter& write) {
      // Tells a failed write from a failed conversion. If the writer rejects a piece, refused is
      // set and the flag stays as it was; if writeTo fails though each piece was accepted, the
      // flag is set. The error is returned in both cases.
      bool refused = false;
      auto made = file.writeTo([&](common::ByteSpan piece) {
        auto written = write(piece);
        refused = refused || !written;
        return written;
      });
      if (!made && !refused) *failed = true;
      return made;
    });
  }
  return converted;
}

// Project names use "/", which make_preferred turns into the platform's own separator. The first
// entry the batch rejects ends the loop, leaving the earlier ones in the batch.
common::Status addResourceProject(common::WriteBatch& batch, const convertedResource& project,
                                  const std::string& directory) {
  for (const auto& [name, produce] : project.files) {
    const fs::path path = (common::toPath(directory) / common::toPath(name)).make_preferred();
    if (auto added = batch.add(common::fromPath(path), produce); !added) return added;
  }
  return {};
}

// The order matters: the conversion is set up first, so a resource that fails there makes no
// folder. On a later failure the batch, declared after folder, is destroyed first, and only then
// does folder remove the empty folders it made.
common::Status extractResourceDirectory(const std::string& format, common::ByteSpan data,
                                        const std::string& directory) {
  const auto project = convertResource(format, data);
  if (!project) return std::unexpected(project.error());
  auto folder = NewFolder::make(directory);
  if (!folder) return std::unexpected(folder.error());
  common::WriteBatch batch(directory);
  if (auto added = addResourceProject(batch, *project, directory); !added) return added;
  if (auto committed = batch.commit(); !committed) return committed;
  // Reached only after a successful commit; without it the destructor would try to remove the new
  // folders.
  folder->keep();
  return {};
}

// Packs from mappings that stay open until PackFiles has returned the finished bytes. output is
// passed on so that an earlier result inside the folder is not taken for a project file.
common::Result<common::ByteVector> packResourceDirectory(const std::string& format,
                                                         const std::string& directory,
                                                         const std::string& output) {
  const auto mapped = mapProject(format, directory, output);
  if (!mapped) return std::unexpected(mapped.error());
  auto packed = resources::PackFiles(format, mapped->views);
  if (!packed) return std::unexpected(packed.error());
  for (const std::string& warning : packed->warnings)
    warn(fmt::format("{}: {}", directory, warning));
  return std::move(packed->bytes);
}

// Builds an FCE from an OBJ model and an optional damaged one. Both inputs stay mapped until the
// output is written, since the model is still being made during that write.
common::Status createFCECommand(const Words& args) {
  FlagSet flags("fce create");
  // A reference into flags: it holds the default until parseFlags fills it in, so it is read only
  // after that.
  const std::string& output = flags.text("o", "", "output FCE (default INPUT with .fce extension)");
  const std::string& damagedPath =
      flags.text("damaged", "", "optional damaged OBJ with matching topology");
  const auto positional = parseFlags(flags, args);
  if (!positional) return std::unexpected(positional.error());
  if (positional->size() != 1) {
    return common::fail(commandUsage("fce", "create"));
  }
  const std::string& input = (*positional)[0];
  // With the dot at index 3, "car.obj" becomes "car.fce". An index past the end is cut to the
  // length, so a name without an extension is kept whole and gets ".fce" added.
  const std::string target =
      output.empty() ? input.substr(0, std::min(common::extensionDot(input), input.size())) + ".fce"
                     : output;
  // Checked before anything is mapped or written, for a derived target as well as a given one: an
  // input "car.fce" without -o is its own target and is refused. An empty damaged path means that
  // none was given.
  for (const std::string& source : {input, damagedPath}) {
    if (!source.empty() && common::filesystem::sameFile(target, source)) {
      return common::failf("output {} would overwrite the input {}", target, source);
    }
  }
  // Mapped, so that the reader can give back the text it has read.
  const auto model = common::mapFile(input);
  if (!model) return std::unexpected(model.error());
  // Declared out here so that the mapping outlives the if block; the stream below gets a span into
  // it.
  std::optional<common::SharedBytes> damaged;
  if (!damagedPath.empty()) {
    auto read = common::mapFile(damagedPath);
    if (!read) return std::unexpected(read.error());
    damaged = std::move(*read);
  }
  // The model is written as it is made.
  const auto fce = resources::streamCreatedFCE(
      model->span(), damaged ? std::optional<common::ByteSpan>(damaged->span()) : std::nullopt);
  if (!fce) return std::unexpected(fce.error());
  // Warnings do not stop the command; they are printed before the write starts.
  for (const std::string& warning : fce->warnings) warn(fmt::format("{}: {}", input, warning));
  if (auto written = common::writeFileAtomic(target, fce->model.write); !written) return written;
  return writeStdout(
      fmt::format("created {} from {} ({} bytes)\n", target, input, fce->model.size));
}

namespace {

using projectCommand = common::Status (*)(const std::string& format, const std::string& input,
                                          const std::string& output, std::int64_t limit);

// FORMAT extract INPUT and FORMAT pack DIR share their flags and their check.
common::Status runProjectCommand(std::string_view format, std::string_view word,
                                 projectCommand command, const Words& args) {
  // Both words of the command make up the name of the flag set, such as "fce extract".
  FlagSet flags(fmt::format("{} {}", format, word));
  const std::string& output = flags.text("o", "", "output directory or resource file");
  const std::int64_t& limit = flags.integer(
      "max-texture-size", 0, "optional maximum texture width/height (default unlimited)");
  const auto positional = parseFlags(flags, args);
  if (!positional) return std::unexpected(positional.error());
  // 0, the default, passes and stands for no limit; -1 ends in the usage text, as does a missing
  // or second positional word.
  if (positional->size() != 1 || limit < 0) return common::fail(commandUsage(format, word));
  return command(std::string(format), (*positional)[0], output, limit);
}

}  // namespace

// For this command -o names the project folder to fill.
common::Status resourceExtractCommand(std::string_view format, const Words& args) {
  return runProjectCommand(format, "extract", extractCommand, args);
}

// For this command -o names the resource file to write, and the positional word is the project
// folder.
common::Status resourcePackCommand(std::string_view format, const Words& args) {
  return runProjectCommand(format, "pack", packCommand, args);
}

}  // namespace trakker
