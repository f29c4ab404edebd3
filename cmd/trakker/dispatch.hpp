#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cmd/trakker/commands.hpp"
#include "common/error.hpp"

namespace trakker {

// One command of a group: its word and what runs it with the remaining words.
struct Subcommand {
  std::string_view word;
  common::Status (*run)(const Words& args);
};

// Runs the command that the first word names. No word fails with the group's
// usage, "usage: trakker GROUP WORD|WORD|... ...", in the order of the table;
// an unknown word with "unknown GROUP command %q; run trakker help".
common::Status dispatch(std::string_view group, std::span<const Subcommand> table,
                        const Words& args);

// The answer of a command that this version does not have yet.
common::Status notAvailable(std::string_view command);

}  // namespace trakker
