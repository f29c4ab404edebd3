/*
 * Turns the words of a command into input bytes and parsed archives. openArchive chains readInput
 * and readArchive, and an error at either step ends the chain.
 */
#include "cmd/trakker/input.hpp"

#include <cstdio>

#include "common/file_io.hpp"
#include "common/file_system.hpp"
#include "common/mapped_file.hpp"

namespace trakker {

common::Result<common::SharedBytes> readInput(const std::string& input,
                                              const std::string& written) {
  // Windows refuses to replace a mapped file; elsewhere the mapping keeps the
  // former file's bytes while its name is given to the new one.
#ifdef _WIN32
  if (!written.empty() && common::filesystem::sameFile(input, written)) {
    // The bytes live in a buffer of their own, so no mapping of the file is open when the command
    // replaces it.
    auto bytes = common::readFile(input);
    if (!bytes) return std::unexpected(bytes.error());
    return common::SharedBytes::own(std::move(*bytes));
  }
#else
  (void)written;
#endif
  return common::mapFile(input);
}

common::Result<common::ByteVector> readImportJSON(const std::vector<std::string>& positional) {
  // The second word is looked at only when there are exactly two; any other count reads standard
  // input.
  if (positional.size() == 2 && positional[1] != "-") return common::readStream(positional[1]);
  auto bytes = common::readAll(stdin);
  if (!bytes) return std::unexpected(common::wrap("reading JSON from stdin", bytes.error()));
  return bytes;
}

common::Result<viv::File> readArchive(const std::string& path, common::SharedBytes bytes) {
  auto archive = viv::Read(std::move(bytes));
  if (!archive) return std::unexpected(common::wrap(path, archive.error()));
  return archive;
}

common::Result<viv::File> openArchive(const std::string& input, const std::string& written) {
  auto bytes = readInput(input, written);
  if (!bytes) return std::unexpected(bytes.error());
  // The bytes move on into the parser, so nothing is left to use here afterwards.
  return readArchive(input, std::move(*bytes));
}

}  // namespace trakker
