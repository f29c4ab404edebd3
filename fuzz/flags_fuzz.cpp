// The flag parser: the input is a command line, its words separated by NUL
// bytes, parsed against a set with a flag of each kind. The positional words
// come out in their order, and a word taken as a number reads as one in full.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/trakker/flags.hpp"
#include "fuzz/fuzz_target.hpp"

namespace {

std::vector<std::string> splitWords(std::string_view input) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t end = input.find('\0'); end != std::string_view::npos;
       end = input.find('\0', start)) {
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  words.emplace_back(input.substr(start));
  return words;
}

bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t next = 0;
  for (const std::string& word : whole) {
    if (next < part.size() && part[next] == word) ++next;
  }
  return next == part.size();
}

struct Parsed {
  common::Result<std::vector<std::string>> positional;
  bool json;
  std::string output;
  std::int64_t count;
};

Parsed parse(const std::vector<std::string>& words) {
  trakker::FlagSet flags("fuzz");
  bool& json = flags.boolean("json", false, "a boolean flag");
  std::string& output = flags.text("o", "", "a text flag");
  std::int64_t& count = flags.integer("n", 7, "an integer flag");
  auto positional = trakker::parseFlags(flags, words);
  return {std::move(positional), json, output, count};
}

// What readsAsFloat accepts, strtod reads to its end once the digit
// separators are gone.
void checkFloat(const std::string& word) {
  if (!trakker::readsAsFloat(word)) return;
  std::string digits;
  for (const char c : word) {
    if (c != '_') digits.push_back(c);
  }
  char* end = nullptr;
  errno = 0;
  std::strtod(digits.c_str(), &end);
  fuzz::require(end == digits.c_str() + digits.size(), "a float word reads as a float in full");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = splitWords(fuzz::text(data, size));
  for (const std::string& word : words) checkFloat(word);

  const Parsed first = parse(words);
  if (!first.positional) return;
  fuzz::require(isSubsequence(*first.positional, words), "positional words keep their order");
  const Parsed second = parse(words);
  fuzz::require(second.positional && *second.positional == *first.positional &&
                    second.json == first.json && second.output == first.output &&
                    second.count == first.count,
                "parsing is the same every time");
}
