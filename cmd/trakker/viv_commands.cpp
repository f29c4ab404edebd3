/*
 * Lists, extracts, adds, replaces and removes the entries of a VIV archive. The commands share one
 * path: parse the words, open the archive, work on it in memory, and run the optional validation
 * profile. The reading commands validate the archive as it was opened, the changing ones after
 * their change and before the write. The changing commands also hold a lock on the target file
 * from before the archive is opened until they return, and pass it to the write.
 */
#include <fmt/format.h>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/console.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/input.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/validation.hpp"
#include "cmd/trakker/viv_directory.hpp"
#include "common/atomic_write.hpp"
#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"
#include "viv/viv.hpp"

namespace trakker {

namespace {

constexpr const char* kArchiveOutputHelp =
    "write the archive to this file instead of overwriting the input";

}  // namespace

// Prints one line or JSON object for each entry, in archive order. Validation comes first, so an
// archive that fails the chosen profile gives no listing.
common::Status vivList(const Words& args) {
  FlagSet flags("viv ls");
  const bool& json = flags.boolean("json", false, "write the directory as JSON");
  const validationFlags validation = addValidationFlags(flags);
  const auto positional = parseWords(flags, args, 1, 1, commandUsage("viv", "ls"));
  if (!positional) return std::unexpected(positional.error());
  const auto archive = openArchive((*positional)[0], "");
  if (!archive) return std::unexpected(archive.error());
  if (auto valid = validation.check(*archive); !valid) return valid;

  if (json) {
    common::JsonWriter writer;
    writer.beginArray();
    for (const viv::Entry& entry : archive->Entries) {
      writer.beginObject();
      writer.key("name");
      writer.string(entry.Name);
      writer.key("size");
      writer.unsignedNumber(entry.Data.size());
      writer.endObject();
    }
    writer.endArray();
    return writeJSON(writer.finish());
  }
  const bool terminal = isTerminal(stdout);
  std::string listing;
  for (const viv::Entry& entry : archive->Entries) {
    // The size is right-aligned in ten columns and followed by two spaces: 1234 is written as six
    // spaces, the four digits and two spaces. A size of more than ten digits widens its line and
    // is not cut.
    listing += fmt::format("{:>10}  ", entry.Data.size());
    // Names reach a terminal only as harmless text; a pipe or file gets their bytes.
    listing += terminal ? cleanCell(entry.Name) : entry.Name;
    listing += '\n';
  }
  return writeStdout(listing);
}

// Extracts one entry, to stdout or to a file. The archive is validated before the entry is looked
// up, so a failing profile is reported even when the name does not exist.
common::Status vivRead(const Words& args) {
  FlagSet flags("viv read");
  const std::string& output = flags.text("o", "", "write the entry to this file instead of stdout");
  const validationFlags validation = addValidationFlags(flags);
  const auto positional = parseWords(flags, args, 2, 2, commandUsage("viv", "read"));
  if (!positional) return std::unexpected(positional.error());
  const std::string& input = (*positional)[0];
  const std::string& entryName = (*positional)[1];
  const auto archive = openArchive(input, output);
  if (!archive) return std::unexpected(archive.error());
  if (auto valid = validation.check(*archive); !valid) return valid;
  const auto index = archive->Find(entryName);
  if (!index) return common::failf("entry {} not found in {}", common::quote(entryName), input);
  // A reference into the archive, which must stay alive until the bytes are written.
  const common::SharedBytes& data = archive->Entries[*index].Data;
  // Returns without the closing message, so that stdout carries the bytes of the entry and nothing
  // else.
  if (output.empty()) return writeStdout(data.span());
  if (auto written = common::writeFileAtomic(output, data.span()); !written) return written;
  return writeStdout(fmt::format("wrote {} bytes to {}\n", data.size(), output));
}

namespace {

// Does the work of both add and replace, which differ in one rule: add needs a name that is not in
// the archive yet, replace one that is.
common::Status vivWrite(const Words& args, bool add) {
  const std::string command = add ? "viv add" : "viv replace";
  FlagSet flags(command);
  const std::string& output = flags.text("o", "", kArchiveOutputHelp);
  const validationFlags validation = addValidationFlags(flags);
  const auto positional =
      parseWords(flags, args, 3, 3, commandUsage("viv", add ? "add" : "replace"));
  if (!positional) return std::unexpected(positional.error());
  const std::string& input = (*positional)[0];
  const std::string& entryName = (*positional)[1];
  const std::string& target = output.empty() ? input : output;
  // Taken before the archive is read, so that reading, changing and writing happen under one lock.
  // It covers the target: with -o that is the output file, not the input.
  const auto lock = common::ChangeLock::take(target);
  if (!lock) return std::unexpected(lock.error());
  auto archive = openArchive(input, target);
  if (!archive) return std::unexpected(archive.error());
  auto content = common::readFile((*positional)[2]);
  if (!content) return std::unexpected(content.error());
  // Noted now because the next line moves the content away, and the closing message still needs
  // the size.
  const std::size_t length = content->size();
  auto data = common::SharedBytes::own(std::move(*content));

  // Add and Set report a name conflict by returning false. For an existing entry, viv add stops
  // here and viv replace goes on to Set; for a new name it is the other way round.
  if (add && !archive->Add(entryName, data)) {
    return common::failf("entry {} already exists in {}", common::quote(entryName), input);
  }
  if (!add && !archive->Set(entryName, data)) {
    return common::failf("entry {} not found in {}", common::quote(entryName), input);
  }
  // Judges the changed archive while it exists only in memory, so a failed profile leaves the
  // target file as it was.
  if (auto valid = validation.check(*archive); !valid) return valid;
  if (auto written = writeArchive(*archive, target, *lock); !written) return written;
  return writeStdout(fmt::format("{} {} ({} bytes) in {}\n", add ? "added" : "replaced", entryName,
                                 length, target));
}

}  // namespace

common::Status vivReplace(const Words& args) {
  return vivWrite(args, false);
}
common::Status vivAdd(const Words& args) {
  return vivWrite(args, true);
}

// Follows the same order as vivWrite: lock the target, open, change in memory, validate, write.
// Without -o the input itself is replaced.
common::Status vivRemove(const Words& args) {
  FlagSet flags("viv rm");
  const std::string& output = flags.text("o", "", kArchiveOutputHelp);
  const validationFlags validation = addValidationFlags(flags);
  const auto positional = parseWords(flags, args, 2, 2, commandUsage("viv", "rm"));
  if (!positional) return std::unexpected(positional.error());
  const std::string& input = (*positional)[0];
  const std::string& entryName = (*positional)[1];
  const std::string& target = output.empty() ? input : output;
  const auto lock = common::ChangeLock::take(target);
  if (!lock) return std::unexpected(lock.error());
  auto archive = openArchive(input, target);
  if (!archive) return std::unexpected(archive.error());
  // A missing entry is an error and not a silent success, and it ends the command before a write.
  if (!archive->Remove(entryName)) {
    return common::failf("entry {} not found in {}", common::quote(entryName), input);
  }
  if (auto valid = validation.check(*archive); !valid) return valid;
  if (auto written = writeArchive(*archive, target, *lock); !written) return written;
  return writeStdout(fmt::format("removed {} from {}\n", entryName, target));
}

}  // namespace trakker
