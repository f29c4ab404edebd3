#include <algorithm>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/frame.hpp"

namespace trakker {

namespace {

// The command word that the usual spellings of help and version stand for.
std::string commandWord(const std::string& first) {
  if (first == "--help" || first == "-h") return "help";
  if (first == "--version" || first == "-v") return "version";
  return first;
}

bool asksForHelp(const std::string& word) {
  return word == "-h" || word == "--help";
}

}  // namespace

common::Status run(const std::vector<std::string>& args) {
  if (args.empty()) return usage(stdout);
  Words words = args;
  words.front() = commandWord(args.front());
  // A later -h or --help shows the help whatever the command, except that the
  // version answers first.
  if (words.front() != "version" && std::any_of(words.begin() + 1, words.end(), asksForHelp)) {
    return usage(stdout);
  }
  return dispatch(words);
}

}  // namespace trakker
