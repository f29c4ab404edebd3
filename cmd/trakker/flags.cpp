/*
 * Declares and parses command-line flags and separates them from positional words. Declaring a
 * flag returns a reference to its value inside the FlagSet, and parsing writes to that place, so a
 * command declares its flags, parses, and only then reads them. parseFlags lets flags and
 * positional words mix: it sorts the words into two lists and hands the flag words to
 * FlagSet::parse. parseWords adds a check of the positional count. Negative numbers look like
 * flags, so readsAsFloat helps to keep them positional.
 */
#include "cmd/trakker/flags.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "cmd/trakker/output.hpp"
#include "common/integer_text.hpp"
#include "common/quote.hpp"
#include "common/suggestion.hpp"
#include "common/utf8.hpp"

namespace trakker {

FlagSet::Flag& FlagSet::add(const std::string& name, Kind kind, std::string help,
                            std::string defaultText) {
  // Declaring a name again reuses its entry and overwrites it. Callers keep references to the
  // values inside, so the container must not move existing entries when more are added.
  Flag& flag = flags_[name];
  flag.kind = kind;
  flag.help = std::move(help);
  flag.defaultText = std::move(defaultText);
  return flag;
}

bool& FlagSet::boolean(const std::string& name, bool defaultValue, std::string help) {
  Flag& flag = add(name, Kind::boolean, std::move(help), defaultValue ? "true" : "false");
  flag.boolValue = defaultValue;
  return flag.boolValue;
}

std::string& FlagSet::text(const std::string& name, std::string defaultValue, std::string help) {
  // The default is copied into the usage text here and moved into the value on the next line; the
  // other order would leave the usage text without it.
  Flag& flag = add(name, Kind::text, std::move(help), defaultValue);
  flag.textValue = std::move(defaultValue);
  return flag.textValue;
}

std::int64_t& FlagSet::integer(const std::string& name, std::int64_t defaultValue,
                               std::string help) {
  Flag& flag = add(name, Kind::integer, std::move(help), std::to_string(defaultValue));
  flag.intValue = defaultValue;
  return flag.intValue;
}

bool FlagSet::defines(std::string_view name) const {
  return flags_.contains(name);
}

std::string FlagSet::unknownFlag(std::string_view name) const {
  std::vector<std::string_view> names;
  for (const auto& flag : flags_) names.push_back(flag.first);
  return fmt::format("flag provided but not defined: -{}{}", name,
                     common::didYouMean(name, names, "-"));
}

bool FlagSet::isBoolFlag(std::string_view name) const {
  const auto it = flags_.find(name);
  return it != flags_.end() && it->second.kind == Kind::boolean;
}

void FlagSet::printUsage(std::FILE* output) const {
  std::string listing = fmt::format("Usage of {}:\n", name_);
  for (const auto& [name, flag] : flags_) {
    std::string line = "  -" + name;
    if (flag.kind == Kind::text) line += " string";
    if (flag.kind == Kind::integer) line += " int";
    // A short boolean flag keeps its help on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    // A line break inside the help gets the same indent as its first line, so further lines stay
    // in the help column.
    for (const char c : flag.help) line += c == '\n' ? std::string("\n    \t") : std::string(1, c);
    // Defaults that equal the kind's zero value (false, 0, empty text) are left out of the
    // listing. An integer default of 5 is shown as " (default 5)"; text is quoted.
    const bool isZero = (flag.kind == Kind::boolean && flag.defaultText == "false") ||
                        (flag.kind == Kind::integer && flag.defaultText == "0") ||
                        (flag.kind == Kind::text && flag.defaultText.empty());
    if (!isZero) {
      line += flag.kind == Kind::text
                  ? fmt::format(" (default {})", common::quote(flag.defaultText))
                  : fmt::format(" (default {})", flag.defaultText);
    }
    listing += line + "\n";
  }
  std::fputs(listing.c_str(), output);
  std::fflush(output);
}

// Prints the message and the usage to stderr at once and also returns the message as the error.
common::Status FlagSet::failWithUsage(std::string message) const {
  writeStderrLine("", message);
  printUsage(stderr);
  return common::fail(std::move(message));
}

namespace {

// Only these exact spellings count; others, such as "yes" or "tRUE", give no value, and the caller
// reports them.
std::optional<bool> parseBoolValue(std::string_view value) {
  if (value == "1" || value == "t" || value == "T" || value == "TRUE" || value == "true" ||
      value == "True") {
    return true;
  }
  if (value == "0" || value == "f" || value == "F" || value == "FALSE" || value == "false" ||
      value == "False") {
    return false;
  }
  return std::nullopt;
}

}  // namespace

// Handles one flag and moves index past every word it used: one word for a boolean or
// "-name=value", two when the value is the next word. The word must begin with a dash, which is
// not checked here.
common::Status FlagSet::parseOne(const std::vector<std::string>& words, std::size_t& index) {
  const std::string& word = words[index++];
  std::size_t dashes = word.size() >= 2 && word[1] == '-' ? 2 : 1;
  const std::string body = word.substr(dashes);
  // After one or two dashes a name must follow, so "---o" (body "-o") and "-=x" (body "=x") are
  // refused.
  if (body.empty() || body[0] == '-' || body[0] == '=') {
    return failWithUsage(fmt::format("bad flag syntax: {}", word));
  }
  // Only the first "=" splits: "-o=a=b" sets o to "a=b". Without one, find returns npos and substr
  // takes the whole body as the name.
  const auto equals = body.find('=');
  const std::string name = body.substr(0, equals);
  const bool hasValue = equals != std::string::npos;
  const auto it = flags_.find(name);
  if (it == flags_.end()) return failWithUsage(unknownFlag(name));
  Flag& flag = it->second;

  if (flag.kind == Kind::boolean) {
    // A boolean flag does not take the next word, so turning one off needs "-name=false".
    // parseFlags follows the same rule when it sorts the words.
    if (!hasValue) {
      flag.boolValue = true;
      return {};
    }
    const std::string value = body.substr(equals + 1);
    const auto parsed = parseBoolValue(value);
    if (!parsed) {
      return failWithUsage(
          fmt::format("invalid boolean value {} for -{}: parse error", common::quote(value), name));
    }
    flag.boolValue = *parsed;
    return {};
  }

  std::string value;
  if (hasValue) {
    value = body.substr(equals + 1);
  } else if (index < words.size()) {
    // The next word is the value whatever it looks like, even when it begins with a dash.
    value = words[index++];
  } else {
    return failWithUsage(fmt::format("flag needs an argument: -{}", name));
  }
  if (flag.kind == Kind::text) {
    flag.textValue = value;
    return {};
  }
  const auto parsed = common::parseSignedText(value, INT64_MIN, INT64_MAX);
  // A number too large for 64 bits is told apart from text that is not a number, so the message
  // can say which it was.
  if (!parsed) {
    const char* reason =
        parsed.error() == common::IntegerError::range ? "value out of range" : "parse error";
    return failWithUsage(
        fmt::format("invalid value {} for flag -{}: {}", common::quote(value), name, reason));
  }
  flag.intValue = *parsed;
  return {};
}

common::Status FlagSet::parse(const std::vector<std::string>& words) {
  // No increment here: parseOne advances index by at least one word, which also ends the loop.
  for (std::size_t index = 0; index < words.size();) {
    if (words[index] == "--") break;
    if (auto status = parseOne(words, index); !status) return status;
  }
  return {};
}

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // Only the text is lowered, so the prefix must be given in lower case.
  return text.size() >= prefix.size() &&
         common::asciiLower(text.substr(0, prefix.size())) == prefix;
}

bool allDigits(std::string_view text, bool hex) {
  // Empty text has no digits and must not pass; the callers rely on this to refuse a missing
  // mantissa or exponent.
  if (text.empty()) return false;
  for (const char c : text) {
    const bool digit =
        (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) return false;
  }
  return true;
}

// A mantissa of digits with at most one point and at least one digit.
bool isMantissa(std::string_view text, bool hex) {
  // "5." and ".5" pass, "." alone does not. A second point ends up in the fraction, where it is no
  // digit: "1.2.3" fails on "2.3".
  const auto point = text.find('.');
  if (point == std::string_view::npos) return allDigits(text, hex);
  const auto whole = text.substr(0, point);
  const auto fraction = text.substr(point + 1);
  return (whole.empty() || allDigits(whole, hex)) &&
         (fraction.empty() || allDigits(fraction, hex)) && !(whole.empty() && fraction.empty());
}

bool isExponent(std::string_view text) {
  // One sign may lead, and at least one decimal digit must follow, also for a hexadecimal number.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return allDigits(text, false);
}

}  // namespace

// Whether text is a floating-point number as a user may type one: 5, -0.5, 1e3,
// inf, NaN, 0x1p-2. Out-of-range values do not count.
bool readsAsFloat(std::string_view word) {
  // Single underscores may separate digits (1_000, 0x_1p4); drop them once they
  // are known to stand between digits.
  const bool hexadecimal = word.find_first_of("xX") != std::string_view::npos;
  // The letters a to f count as digits only when the word contains an x, so "1_e3" is not taken
  // for digits around an underscore.
  const auto isDigit = [&](char c) {
    return (c >= '0' && c <= '9') ||
           (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  };
  std::string text;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '_') {
      text.push_back(word[i]);
      continue;
    }
    const bool afterDigit =
        i > 0 && (isDigit(word[i - 1]) || word[i - 1] == 'x' || word[i - 1] == 'X');
    // "1_000" becomes "1000" and "0x_1p4" becomes "0x1p4", while "_1", "1_" and "1__0" are
    // refused.
    if (!afterDigit || i + 1 >= word.size() || !isDigit(word[i + 1])) return false;
  }
  std::string_view rest = text;
  const bool signed_ = !rest.empty() && (rest[0] == '+' || rest[0] == '-');
  if (signed_) rest.remove_prefix(1);
  const std::string lower = common::asciiLower(rest);
  if (lower == "inf" || lower == "infinity") return true;
  // Infinity may carry a sign, NaN may not.
  if (lower == "nan") return !signed_;
  bool syntaxOk = false;
  if (startsWithIgnoringCase(rest, "0x")) {
    const auto body = rest.substr(2);
    const auto p = common::asciiLower(body).find('p');
    // A hexadecimal number needs its p exponent: "0x1p-2" splits into mantissa "1" and exponent
    // "-2", but "0x1" alone does not count.
    syntaxOk = p != std::string::npos && isMantissa(body.substr(0, p), true) &&
               isExponent(body.substr(p + 1));
  } else {
    const auto e = common::asciiLower(rest).find('e');
    // The exponent is optional here: "5" is all mantissa, while "1e3" splits into "1" and "3".
    syntaxOk = e == std::string::npos
                   ? isMantissa(rest, false)
                   : isMantissa(rest.substr(0, e), false) && isExponent(rest.substr(e + 1));
  }
  if (!syntaxOk) return false;
  // strtod does not clear errno on success, so an older ERANGE would otherwise be taken for this
  // conversion's.
  errno = 0;
  const double value = std::strtod(text.c_str(), nullptr);
  // Refuses only overflow, such as 1e999. A value too small to represent may set ERANGE as well,
  // but it is not infinite and counts.
  return !(errno == ERANGE && std::isinf(value));
}

common::Result<std::vector<std::string>> parseFlags(FlagSet& flags,
                                                    const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::vector<std::string> flagWords;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      // Everything after "--" is positional as it stands, even words that begin with a dash; the
      // "--" itself is dropped.
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        args.end());
      break;
    }
    // An empty word and a lone "-" are positional too.
    if (word.size() < 2 || word[0] != '-') {
      positional.push_back(word);
      continue;
    }
    // Strips all leading dashes just to look up the name; the word itself is kept whole. Three
    // dashes before a known name therefore get this far and are refused by parseOne.
    const std::string stripped =
        word.substr(word.find_first_not_of('-') == std::string::npos ? word.size()
                                                                     : word.find_first_not_of('-'));
    const std::string name = stripped.substr(0, stripped.find('='));
    if (!flags.defines(name)) {
      // Tried only when no flag has this name. "-5" is tested as "5" and kept as "-5", dash
      // included; another unknown word fails with a suggestion.
      if (readsAsFloat(stripped)) {
        positional.push_back(word);
        continue;
      }
      return common::fail(flags.unknownFlag(name));
    }
    flagWords.push_back(word);
    // The value must travel with its flag, or it would be counted as positional: "-o out in" gives
    // the flag words "-o" and "out" and the positional "in".
    if (stripped.find('=') == std::string::npos && !flags.isBoolFlag(name)) {
      if (i + 1 >= args.size()) return common::failf("flag needs an argument: -{}", name);
      flagWords.push_back(args[++i]);
    }
  }
  // Values are set only now, once all words have been sorted without an error.
  if (auto status = flags.parse(flagWords); !status) return std::unexpected(status.error());
  return positional;
}

common::Result<std::vector<std::string>> parseWords(FlagSet& flags,
                                                    const std::vector<std::string>& args,
                                                    std::size_t minimum, std::size_t maximum,
                                                    std::string_view usage) {
  auto positional = parseFlags(flags, args);
  if (!positional) return positional;
  // Both bounds are inclusive, so 1, 1 asks for exactly one word. Flag errors come first, because
  // the count is known only after parsing.
  if (positional->size() < minimum || positional->size() > maximum) {
    return common::fail(std::string(usage));
  }
  return positional;
}

}  // namespace trakker
