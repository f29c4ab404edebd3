/*
 * Chooses the command to run from the first word and passes it the rest. Help and version requests
 * are answered before the command word is looked at, and resource format names are tried after the
 * fixed commands.
 */
#include <algorithm>

#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/frame.hpp"
#include "common/quote.hpp"
#include "resources/formats.hpp"

namespace trakker {

common::Status run(const std::vector<std::string>& args) {
  // The empty test comes first, as args[0] and args.begin() + 1 below need at least one word.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    return usage(stdout);
  }
  if (args[0] == "version" || args[0] == "--version" || args[0] == "-v") {
    return PrintVersion(stdout, "trakker");
  }
  // This wins over the command word, so even an unknown command followed by -h prints the usage.
  if (std::any_of(args.begin() + 1, args.end(),
                  [](const std::string& word) { return word == "-h" || word == "--help"; })) {
    return usage(stdout);
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "serials") return serialsCommand(rest);
  if (command == "fedata") return fedataCommand(rest);
  if (command == "viv") return vivCommand(rest);
  if (std::ranges::find(resources::Formats(), command, &resources::Format::Name) !=
      resources::Formats().end()) {
    return resourceCommand(command, rest);
  }
  return common::failf("unknown command {}; run trakker help", common::quote(command));
}

}  // namespace trakker
