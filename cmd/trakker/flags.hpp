#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace trakker {

// A command's named flags. Parsing follows the usual rules of a flag parser
// (-name, --name, -name=value, -name value) and reports problems on standard
// error with the set's usage listing. Written by hand because the exact error
// texts and listing are part of the program's interface.
class FlagSet {
 public:
  explicit FlagSet(std::string name) : name_(std::move(name)) {}

  // Each returns the storage that parsing fills; it stays valid while the set lives.
  bool& boolean(const std::string& name, bool defaultValue, std::string help);
  std::string& text(const std::string& name, std::string defaultValue, std::string help);
  std::int64_t& integer(const std::string& name, std::int64_t defaultValue, std::string help);

  bool defines(std::string_view name) const;
  bool isBoolFlag(std::string_view name) const;
  // "flag provided but not defined: -NAME", with the closest defined flag.
  std::string unknownFlag(std::string_view name) const;
  // Parses a list that holds only flag words and their values.
  common::Status parse(const std::vector<std::string>& words);
  void printUsage(std::FILE* output) const;

 private:
  enum class Kind { boolean, text, integer };
  struct Flag {
    Kind kind;
    std::string help;
    std::string defaultText;
    bool boolValue = false;
    std::string textValue;
    std::int64_t intValue = 0;
  };
  Flag& add(const std::string& name, Kind kind, std::string help, std::string defaultText);
  common::Status parseOne(const std::vector<std::string>& words, std::size_t& index);
  common::Status failWithUsage(std::string message) const;

  std::string name_;
  std::map<std::string, Flag, std::less<>> flags_;
};

// Whether a word without its leading dashes reads as a floating-point number.
bool readsAsFloat(std::string_view word);

// Separates flags from positional words so that flags may stand anywhere.
common::Result<std::vector<std::string>> parseFlags(FlagSet& flags,
                                                    const std::vector<std::string>& args);

// parseFlags, then insists on minimum to maximum positional words; other counts
// fail with the command's usage text.
common::Result<std::vector<std::string>> parseWords(FlagSet& flags,
                                                    const std::vector<std::string>& args,
                                                    std::size_t minimum, std::size_t maximum,
                                                    std::string_view usage);

}  // namespace trakker
