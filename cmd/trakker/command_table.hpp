#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/trakker/commands.hpp"
#include "common/error.hpp"

namespace trakker {

// What runs a command: the first word as typed (the format, for the resource
// commands) and the words behind the command words.
using CommandHandler = common::Status (*)(std::string_view group, const Words& args);

// The first word of a row that every resource format answers to.
inline constexpr std::string_view kAnyResourceFormat = "FORMAT";

// One command of the program: its words, its help and what runs it.
struct Command {
  // The first word, or kAnyResourceFormat.
  std::string_view group;
  // The second word; empty for a command of one word.
  std::string_view word;
  // What follows the command words in the help text.
  std::string_view arguments;
  // The help lines shown under the command, unindented, each ending in a line
  // feed; empty when the summary of the next row covers this one too.
  std::string_view summary;
  CommandHandler run;
  // What follows the command words in a usage error, when that differs from
  // the arguments of the help text.
  std::string_view usageArguments = {};
};

// A first word that takes a second one: what a missing word is answered with.
struct CommandGroup {
  std::string_view group;
  // The usage behind the first word. When empty, a missing word is answered
  // with the group's words ("WORD|WORD|... ...") and an unknown one as such;
  // otherwise this usage answers both.
  std::string_view usage;
};

std::span<const Command> Commands();
std::span<const CommandGroup> CommandGroups();

// The resource formats that have commands, in the order of the help text.
std::vector<std::string_view> resourceFormatNames();

// Whether a row answers to word typed as the first word.
bool answersTo(std::string_view group, std::string_view word);

// "usage: trakker " and the command words as typed with the arguments of
// their row.
std::string commandUsage(std::string_view group, std::string_view word = {});

// Runs the command that args (the first word onward) name.
common::Status dispatch(const Words& args);

// The commands part of the help text: each row's synopsis with its summary,
// blocks ended by an empty line.
std::string helpCommands();
// One line "trakker ..." per row, as the README lists them.
std::string commandSynopses();

}  // namespace trakker
