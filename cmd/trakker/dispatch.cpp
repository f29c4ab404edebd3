/*
 * Selects a handler from a table given by the caller and runs it with the words behind the matched
 * one. The table's order sets the order of the usage text and, for a repeated word, which entry
 * wins.
 */
#include "cmd/trakker/dispatch.hpp"

#include <algorithm>

#include "common/quote.hpp"

namespace trakker {

common::Status dispatch(std::string_view group, std::span<const Subcommand> table,
                        const Words& args) {
  if (args.empty()) {
    std::string words;
    for (const Subcommand& command : table) {
      if (!words.empty()) words += '|';
      words += command.word;
    }
    return common::failf("usage: trakker {} {} ...", group, words);
  }
  // Reading args[0] relies on the empty case having returned above.
  const auto found = std::find_if(table.begin(), table.end(), [&](const Subcommand& command) {
    return command.word == args[0];
  });
  if (found == table.end()) {
    return common::failf("unknown {} command {}; run trakker help", group, common::quote(args[0]));
  }
  return found->run(Words(args.begin() + 1, args.end()));
}

common::Status notAvailable(std::string_view command) {
  return common::failf("{} is not available in this version of trakker", command);
}

}  // namespace trakker
