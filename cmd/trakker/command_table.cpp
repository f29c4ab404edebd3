// Every command of the program in one table, from which the dispatch, the help
// text and the usage errors are made.
#include "cmd/trakker/command_table.hpp"

#include <algorithm>
#include <array>

#include "cmd/trakker/carp_commands.hpp"
#include "cmd/trakker/convert_file.hpp"
#include "cmd/trakker/fedata_commands.hpp"
#include "cmd/trakker/frame.hpp"
#include "cmd/trakker/resource_commands.hpp"
#include "cmd/trakker/validation.hpp"
#include "cmd/trakker/viv_directory.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"
#include "common/suggestion.hpp"
#include "resources/project/formats.hpp"

namespace trakker {

namespace {

// A handler for a command that does not need to know its first word.
template <common::Status (*command)(const Words&)>
common::Status wordsOnly(std::string_view, const Words& args) {
  // The command is a template argument, not a captured value, so each instance is a plain function
  // whose address fits the CommandHandler pointer in the table.
  return command(args);
}

// Both parameters are ignored, so words typed after help are accepted without an error.
common::Status printHelp(std::string_view, const Words&) {
  return usage(stdout);
}

common::Status printVersion(std::string_view, const Words&) {
  return PrintVersion(stdout, "trakker");
}

// Attached to the last viv row, viv convert, so that helpCommands prints it once below the
// synopses of all the viv rows. A viv row added after that one would fall outside this block.
constexpr std::string_view kVivSummary =
    "Generic VIV archive utilities. replace, add and rm overwrite the input\n"
    "unless -o is given.\n"
    "pack recursively collects files from DIR (default output: DIR.viv).\n"
    "Full extract saves .trakker.json with names, order and archive layout;\n"
    "pack uses it to reproduce an unchanged archive byte for byte.\n"
    "--sub extracts FCE, FSH, ART, BNK, CTB and LTB into resource directories\n"
    "(e.g. CAR/car.fce/model.obj), and rebuilds them during pack.\n"
    "carp.txt becomes a folder holding the text, which pack checks.\n"
    "--validate car is available on all VIV utilities; it checks the game\n"
    "resource formats and required model/texture names before writing.\n"
    "CAR TGA textures must be uncompressed 32-bit true-color images.\n"
    "Texture dimensions are unrestricted by default. Add\n"
    "--max-texture-size 256 with --validate car to check stock limits.\n"
    "convert turns a car of the previous game into a ZELK car (default output:\n"
    "NAME.zelk.viv beside the input) and reports every value it chose or lost.\n"
    "viv validate defaults to the car profile and writes a detailed report.\n";

// Attached to the fce create row, the last of four neighbouring rows without another summary
// between them: extract and pack for every resource format, then fce convert and fce create. These
// rows must stay together for the text to appear under all of them.
constexpr std::string_view kResourceSummary =
    "Standalone resource projects; default extract output is INPUT.d.\n"
    "FCE4 geometry is multipart OBJ (model.obj and damaged.obj). Retain\n"
    "object/material names and original.fce; triangulate on Blender export.\n"
    "The manifest's fce section edits part membership, names, pivots, dummies\n"
    "colors and half_size (null recalculates it). New parts use source_part: null.\n"
    "fce create needs no donor: OBJ objects HB/HLFW/etc. become :HB/:HLFW/etc.\n"
    "Part pivots start at bounding-box centers; ordinary materials use page\n"
    "0 / flags 1. Without --damaged, both geometry states are identical.\n"
    "fce convert writes a previous-game (FCE3) model as a ZELK FCE4 model (default\n"
    "INPUT.zelk.fce): parts named by role (:HB, :HLFW, ...), wheels by position,\n"
    "one shape as both states; it prints what it converted, chose and dropped.\n"
    "FSH textures are TGA, ART textures are PNG, PCM BNK audio is WAV,\n"
    "CTB/LTB curves are JSON.\n"
    "Keep .zelkresource.json and template/opaque files for lossless rebuilding.\n"
    "BNK PCM format and engine curve counts/lengths stay fixed; FSH and ART\n"
    "images plus PCM payloads may resize. EA ADPCM remains encoded binary.\n";

// Row order matters: the help text, the synopses and the words offered in usage lines follow it,
// and findCommand returns the first match, so a later row with the same words would never run. A
// row's values are positional: first word, second word, help arguments, summary, handler and,
// where it differs, the arguments for usage errors. An empty summary makes the row share the block
// of the rows below it. A row with a second word is reached only if its first word also answers to
// a row of kGroups.
constexpr auto kCommands = std::to_array<Command>({
    {"serials", "", "[-json] [-lang EXT] [-sort COLUMN] [-check] [-check-off] [-color MODE] [DIR]",
     "List every car found in DIR. Each immediate subfolder (car00, car01,\n"
     "...) is expected to contain a car.viv archive. The list shows the\n"
     "folder, four character car ID, serial number, maker, car name, class,\n"
     "police and bonus flags, upgradability and the base price.\n"
     "Without DIR the cars are collected from ./DATA/CARS and\n"
     "./SAVEDATA/CARS relative to the working directory.\n"
     "-sort selects the first sort column (default serial); class is always\n"
     "used as the second key and name as the third unless selected.\n"
     "Duplicate checking is enabled by default: a DUPLICATES column reports\n"
     "cars sharing a serial number, a car ID or a name plus class pair; the\n"
     "conflicting CAR_ID, SERIAL and NAME cells are highlighted with a red\n"
     "background and the conflicts are also reported on stderr. -check-off\n"
     "(or -check=false) disables it.\n"
     "-color accepts auto (default: only on a terminal), always or never. On\n"
     "Windows the console is switched into virtual terminal mode, so the\n"
     "colors also work in PowerShell and cmd.exe.\n",
     wordsOnly<serialsCommand>},
    {"studio", "", "[-port N] [-no-browser] [DIR]",
     "Serve a web page for the installation under DIR (default: the current\n"
     "folder, the one holding DATA and SAVEDATA): its cars, their archives,\n"
     "fedata records, textures, models and sounds. The page's address,\n"
     "printed on stdout, carries a secret token; the server listens on\n"
     "127.0.0.1 only and runs until interrupted (Ctrl+C). A browser is opened\n"
     "on the address unless -no-browser is given. -port chooses the port\n"
     "(default: a free one).\n",
     wordsOnly<studioCommand>},
    {"carp", "show", "[-json] INPUT.VIV|CARP.TXT",
     "Print the car's performance data (carp.txt), read directly or from\n"
     "inside a VIV archive, one field a line by name and index.\n",
     wordsOnly<carpShow>},
    {"carp", "set", "[-o OUTPUT] INPUT.VIV|CARP.TXT FIELD VALUE [FIELD VALUE ...]",
     "Change one or more performance fields, named as carp fields lists them\n"
     "or by index; a list is given as comma-separated numbers, after -- when\n"
     "it begins with a minus sign. Only the field's value line changes, in\n"
     "the spelling of its old value. Without -o the input file is overwritten.\n",
     wordsOnly<carpSet>},
    {"carp", "export", "[-o OUTPUT] INPUT.VIV|CARP.TXT",
     "Write the performance fields as flat JSON, to OUTPUT or stdout.\n", wordsOnly<carpExport>},
    {"carp", "import", "[-o OUTPUT] INPUT.VIV|CARP.TXT [JSON]",
     "Apply fields from JSON produced by carp export, read from the given file\n"
     "or from stdin. Unchanged values leave their lines as they were.\n",
     wordsOnly<carpImport>},
    {"carp", "convert", "INPUT [-o OUTPUT]",
     "Convert a carp.txt of the previous game (80 fields, a torque curve of 41\n"
     "values in 256 rpm steps) into ZELK's: the curve resampled to 500 rpm\n"
     "steps, understeer gradient added, every other line kept. Without -o the\n"
     "result goes beside INPUT with .zelk before its extension. A report says\n"
     "what was converted, each default chosen and what could not be carried.\n",
     wordsOnly<carpConvert>},
    {"carp", "fields", "",
     "List every performance field: name, index, kind, list length and unit.\n",
     wordsOnly<carpFields>},
    {"fedata", "create", "OUTPUT [FIELD VALUE ...]",
     "Create an ZELK fedata file without a donor; unspecified fields start empty/zero.\n",
     wordsOnly<fedataCreate>},
    {"fedata", "show", "[-json] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA",
     "Print every editable text and numeric field of a fedata file, either\n"
     "read directly or from inside a VIV archive. -lang all reads every known\n"
     "localization (eng, bri, fre, ger, ita, spa, swe) present in the\n"
     "archive; without it the first available localization is used.\n",
     wordsOnly<fedataShow>},
    {"fedata", "set",
     "[-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA FIELD VALUE [FIELD VALUE ...]",
     "Change one or more fedata fields. The input may be a car.viv archive\n"
     "(the fedata entry is updated and the archive repacked) or a standalone\n"
     "fedata file. -lang all applies the same changes to every known\n"
     "localization present in the archive. Without -o the input file is\n"
     "overwritten.\n",
     wordsOnly<fedataSet>},
    {"fedata", "export", "[-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA",
     "Write the editable fields as flat JSON, to OUTPUT or stdout. One object\n"
     "is written for a single fedata entry; -lang all writes an array of\n"
     "objects, each carrying its \"entry\" name.\n",
     wordsOnly<fedataExport>},
    {"fedata", "import", "[-o OUTPUT] [-entry NAME] [-lang EXT|all] INPUT.VIV|FEDATA [JSON]",
     "Apply fields from JSON produced by fedata export. The JSON is read from\n"
     "the given file, or from stdin when omitted or \"-\". Values may be\n"
     "strings, numbers or booleans; unknown fields are rejected. With\n"
     "-lang all a single object updates every localization, while an array\n"
     "updates only the entries named in it (no -lang needed for an array).\n"
     "Without -o the input is overwritten.\n",
     wordsOnly<fedataImport>},
    {"fedata", "convert", "INPUT [-o OUTPUT]",
     "Convert a fedata record of the previous game into a ZELK record: every\n"
     "text, the car ID, serial, class, police flag and ratings carried over,\n"
     "the other fields at defaults that the report lists. Without -o the result\n"
     "goes beside INPUT with .zelk before its extension. A car.viv is\n"
     "converted whole by viv convert.\n",
     wordsOnly<fedataConvert>},
    {"fedata", "fields", "", "List every field accepted by show and set.\n",
     wordsOnly<fedataFields>},
    {"viv", "ls", "[-json] INPUT.VIV", "", wordsOnly<vivList>},
    {"viv", "read", "INPUT.VIV ENTRY [-o FILE]", "", wordsOnly<vivRead>},
    {"viv", "extract", "INPUT.VIV [ENTRY ...] [-o DIR] [--sub] [--validate car]", "",
     wordsOnly<vivExtract>,
     "INPUT.VIV [ENTRY ...] [-o DIR] [--sub] [--validate car] [--max-texture-size N]"},
    {"viv", "pack", "DIR [-o OUTPUT.VIV] [--sub] [--validate car]", "", wordsOnly<vivPack>,
     "DIR [-o OUTPUT.VIV] [--sub] [--validate car] [--max-texture-size N]"},
    {"viv", "validate", "INPUT.VIV [--validate car] [--max-texture-size N] [-json]", "",
     wordsOnly<vivValidate>},
    {"viv", "replace", "INPUT.VIV ENTRY FILE [-o OUTPUT.VIV]", "", wordsOnly<vivReplace>},
    {"viv", "add", "INPUT.VIV ENTRY FILE [-o OUTPUT.VIV]", "", wordsOnly<vivAdd>},
    {"viv", "rm", "INPUT.VIV ENTRY [-o OUTPUT.VIV]", "", wordsOnly<vivRemove>},
    {"viv", "convert", "INPUT.VIV [-o OUTPUT.VIV]", kVivSummary, wordsOnly<vivConvert>},
    {kAnyResourceFormat, "extract", "INPUT [-o DIR] [--max-texture-size N]", "",
     resourceExtractCommand, "INPUT [-o OUTPUT] [--max-texture-size N]"},
    {kAnyResourceFormat, "pack", "DIR [-o FILE] [--max-texture-size N]", "", resourcePackCommand,
     "INPUT [-o OUTPUT] [--max-texture-size N]"},
    {"fce", "convert", "INPUT.FCE [-o OUTPUT.FCE]", "", wordsOnly<fceConvert>},
    {"fce", "create", "INPUT.OBJ [-o OUTPUT.FCE] [--damaged DAMAGED.OBJ]", kResourceSummary,
     wordsOnly<createFCECommand>},
    {"version", "", "", "", printVersion},
    {"help", "", "", "", printHelp},
});

// dispatch looks here for first words that take a second one, so a new group of commands needs a
// row here as well as its rows in kCommands; without it the first word is reported as unknown.
// There is no row for fce: its convert and create commands are reached through the
// kAnyResourceFormat row, which requires fce to be one of the resource format names.
constexpr auto kGroups = std::to_array<CommandGroup>({
    {"carp", ""},
    {"fedata", ""},
    {"viv", ""},
    {kAnyResourceFormat, "extract INPUT [-o DIR] | pack DIR [-o FILE]"},
});

// The first word of a row as the help text shows it.
std::string groupText(std::string_view group) {
  // The help shows the real format names in place of the placeholder, so two formats named a and b
  // would read "a|b".
  if (group == kAnyResourceFormat) return common::join(resourceFormatNames(), "|");
  return std::string(group);
}

// Builds the line from the help arguments and leaves usageArguments out, so an option listed only
// there does not show up in the help text.
std::string synopsis(const Command& command) {
  std::string line = groupText(command.group);
  for (const std::string_view part : {command.word, command.arguments}) {
    // Skipping empty parts avoids stray spaces: the version row gives just "version", and carp
    // fields, which has no arguments, gives "carp fields".
    if (!part.empty()) line.append(" ").append(part);
  }
  return line;
}

// The row that group and word, as typed, name.
const Command* findCommand(std::string_view group, std::string_view word) {
  // The match is exact and case-sensitive. A resource format's name also finds the
  // kAnyResourceFormat rows through answersTo. An empty word matches only rows of one word, so
  // "serials" with "" is found while "carp" with "" is not.
  const auto found = std::ranges::find_if(kCommands, [&](const Command& command) {
    return answersTo(command.group, group) && command.word == word;
  });
  // The pointer leads into the constexpr table, so it stays valid for the whole run; null means
  // that no row matches.
  return found == kCommands.end() ? nullptr : &*found;
}

const CommandGroup* findGroup(std::string_view group) {
  // A resource format's name leads to the kAnyResourceFormat row here, just as it does in
  // findCommand.
  const auto found = std::ranges::find_if(
      kGroups, [&](const CommandGroup& candidate) { return answersTo(candidate.group, group); });
  return found == kGroups.end() ? nullptr : &*found;
}

// The second words that follow group, in the order of the table.
std::vector<std::string_view> secondWords(std::string_view group) {
  std::vector<std::string_view> words;
  for (const Command& command : kCommands) {
    // For a resource format this gathers the shared rows and the format's own: fce, being one,
    // gets extract, pack, convert and create, while a format without rows of its own gets extract
    // and pack.
    if (answersTo(command.group, group)) words.push_back(command.word);
  }
  return words;
}

std::string groupWords(std::string_view group) {
  // For carp this gives "show|set|export|import|convert|fields", which dispatchGroup puts into its
  // usage line.
  return common::join(secondWords(group), "|");
}

// Every first word the table answers to, in its order.
std::vector<std::string_view> firstWords() {
  std::vector<std::string_view> words;
  for (const Command& command : kCommands) {
    // The placeholder is expanded into the real format names, so a suggestion for a mistyped first
    // word never offers the word FORMAT itself.
    const std::vector<std::string_view> group =
        command.group == kAnyResourceFormat ? resourceFormatNames() : std::vector{command.group};
    for (const std::string_view word : group) {
      // Several rows share a first word, so a word is added only when first seen: carp has six
      // rows but appears once. The linear search keeps the table's order, which a set or a sort
      // would lose.
      if (std::ranges::find(words, word) == words.end()) words.push_back(word);
    }
  }
  return words;
}

// Runs the row that the first two words name. If there is none, it returns an error whose form
// depends on whether the group has a usage of its own and whether a second word was typed.
common::Status dispatchGroup(const CommandGroup& group, const std::string& first,
                             const Words& rest) {
  if (!rest.empty()) {
    if (const Command* command = findCommand(first, rest[0])) {
      // For "fce pack DIR", rest holds "pack" and "DIR"; the handler is given "fce" and the single
      // word "DIR". Passing the first word on is how the shared resource handlers learn which
      // format is meant.
      return command->run(first, Words(rest.begin() + 1, rest.end()));
    }
  }
  // Checking for an empty rest first keeps rest[0] from being read when there is no second word.
  // The messages below append the suggestion directly, so any space or punctuation before it has
  // to come from didYouMean.
  const std::string suggestion =
      rest.empty() ? "" : common::didYouMean(rest[0], secondWords(first));
  // This test comes before the one for an empty rest because a group with its own usage answers a
  // missing and an unknown word alike.
  if (!group.usage.empty()) {
    return common::failf("usage: trakker {} {}{}", first, group.usage, suggestion);
  }
  // From here on the group has no usage of its own. "trakker viv" alone gets the list of viv
  // words, while an unknown word is quoted back by the message below.
  if (rest.empty()) return common::failf("usage: trakker {} {} ...", first, groupWords(first));
  return common::failf("unknown {} command {}; run trakker help{}", first, common::quote(rest[0]),
                       suggestion);
}

}  // namespace

std::span<const Command> Commands() {
  // The span covers a constexpr array at namespace scope, so callers may keep it for as long as
  // the program runs.
  return kCommands;
}
std::span<const CommandGroup> CommandGroups() {
  return kGroups;
}

std::vector<std::string_view> resourceFormatNames() {
  std::vector<std::string_view> names;
  // The list is built anew on each call, and answersTo asks for it each time it tests a
  // kAnyResourceFormat row, so one lookup may build it more than once.
  for (const resources::Format& format : resources::Formats()) names.push_back(format.Name);
  return names;
}

bool answersTo(std::string_view group, std::string_view word) {
  // The placeholder is compared by the names it stands for and not by its own text, so typing
  // FORMAT literally matches only if a format has that name.
  if (group == kAnyResourceFormat) {
    const auto names = resourceFormatNames();
    return std::ranges::find(names, word) != names.end();
  }
  return group == word;
}

std::string commandUsage(std::string_view group, std::string_view word) {
  std::string text = fmt::format("usage: trakker {}", group);
  // Called with the default empty word, this finds a one-word command: "serials" gives "usage:
  // trakker serials" and then its arguments.
  const Command* command = findCommand(group, word);
  if (!word.empty()) text.append(" ").append(word);
  // Words that name no row still give a usable line, made of the words alone.
  if (command == nullptr) return text;
  // A row's usageArguments win over its help arguments. For viv pack the usage error therefore
  // also names --max-texture-size, which the synopsis in the help text leaves out.
  const std::string_view arguments =
      command->usageArguments.empty() ? command->arguments : command->usageArguments;
  if (!arguments.empty()) text.append(" ").append(arguments);
  return text;
}

// args must hold at least one word, since front() on an empty vector is undefined; the caller has
// to deal with an empty command line first.
common::Status dispatch(const Words& args) {
  const std::string& first = args.front();
  const Words rest(args.begin() + 1, args.end());
  // One-word commands are tried first, and all the words behind them are arguments: "serials
  // -json" passes on "-json". "carp show" finds nothing here, because the carp rows all have a
  // second word, and goes on to the group lookup.
  if (const Command* single = findCommand(first, "")) return single->run(first, rest);
  if (const CommandGroup* group = findGroup(first)) return dispatchGroup(*group, first, rest);
  // The suggestion is drawn from every first word, format names included, so a mistyped format can
  // be matched as well as a mistyped command.
  return common::failf("unknown command {}; run trakker help{}", common::quote(first),
                       common::didYouMean(first, firstWords()));
}

std::string helpCommands() {
  std::string text;
  // True while the rows printed last have had no summary, which means that no empty line has
  // closed their block yet.
  bool blockOpen = false;
  for (const Command& command : kCommands) {
    text += "  trakker " + synopsis(command) + "\n";
    blockOpen = true;
    // The row shares the block of the next one, so no empty line follows. The eight viv rows from
    // ls to rm run on this way until viv convert prints the summary for them all.
    if (command.summary.empty()) continue;
    for (std::string_view rest = command.summary; !rest.empty();) {
      // find returns npos when no line feed is left, and min turns that into the end of the text,
      // so a last line without a line feed is still printed whole.
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      text.append("      ").append(rest.substr(0, end)).append("\n");
      // Steps over the line and its line feed; the cap matters because removing more than the view
      // holds is undefined. With "ab\ncd\n", 3 of 6 characters go, then the other 3, and the loop
      // ends without printing an extra empty line for the final line feed.
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    text += "\n";
    blockOpen = false;
  }
  // The table ends with version and help, which have no summary, so their block is closed here.
  if (blockOpen) text += "\n";
  return text;
}

std::string commandSynopses() {
  std::string text;
  // Uses the same synopsis as the help text, so both lists agree in wording and order; here there
  // is no indentation and no summary.
  for (const Command& command : kCommands) text += "trakker " + synopsis(command) + "\n";
  return text;
}

}  // namespace trakker
