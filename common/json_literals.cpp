// Reading JSON with every number kept as its literal text.
#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "common/json_members.hpp"

namespace common::json {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Walks the input for the JSON reader and remembers how far it has read, so
// that an integer's literal text can be recovered from the input itself.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator() = default;
  TrackingIterator(const char* position, const char** furthest)
      : position_(position), furthest_(furthest) {}
  reference operator*() const { return *position_; }
  TrackingIterator& operator++() {
    ++position_;
    if (furthest_ != nullptr && position_ > *furthest_) *furthest_ = position_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return position_ == other.position_; }

 private:
  const char* position_ = nullptr;
  const char** furthest_ = nullptr;
};

bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The JSON reader refuses a number beyond the range of a double ("number
// overflow"), yet such a number is valid JSON and is passed on as its literal
// text like any other. The copy read instead has each of them replaced by a
// "0" padded with blanks to the same length, so that every other position
// stays; numberText recovers the literal from the original input.
std::string withoutOverflowingNumbers(std::string_view input) {
  std::string copy(input);
  for (std::size_t i = 0; i < copy.size();) {
    const char c = copy[i];
    if (c == '"') {
      for (++i; i < copy.size() && copy[i] != '"'; ++i) {
        if (copy[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    if (c != '-' && !isDigit(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < copy.size() && isNumberChar(copy[end])) ++end;
    const std::string literal = copy.substr(i, end - i);
    // A number run into other text is an error anyway, reported as found.
    const bool delimited = end == copy.size() ||
                           std::string_view(" \t\r\n,]}").find(copy[end]) != std::string_view::npos;
    if (delimited && isJsonNumber(literal) &&
        !std::isfinite(std::strtod(literal.c_str(), nullptr))) {
      std::fill(copy.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                copy.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      copy[i] = '0';
    }
    i = end;
  }
  return copy;
}

// Marks the binary values that hold a number's literal text. JSON text never
// yields a binary value, so no other value of a read document looks like one.
constexpr std::uint8_t kNumberLiteral = 'N';

Json literalNumber(std::string_view literal) {
  return Json::binary(std::vector<std::uint8_t>(literal.begin(), literal.end()), kNumberLiteral);
}

// Builds the document from the reader's events, numbers as their literals.
class DocumentBuilder : public nlohmann::json_sax<Json> {
 public:
  // input is the text being read, original the text given (they differ only
  // in the numbers replaced by withoutOverflowingNumbers).
  DocumentBuilder(std::string_view input, std::string_view original, const char** furthest)
      : input_(input), original_(original), furthest_(furthest) {}

  Json document;
  std::string error;

  bool null() override { return value(Json()); }
  bool boolean(bool flag) override { return value(Json(flag)); }
  bool number_integer(number_integer_t) override { return value(literalNumber(numberText())); }
  bool number_unsigned(number_unsigned_t) override { return value(literalNumber(numberText())); }
  bool number_float(number_float_t, const string_t& literal) override {
    return value(literalNumber(literal));
  }
  bool string(string_t& text) override { return value(Json(std::move(text))); }
  bool binary(binary_t& bytes) override { return value(Json::binary(std::move(bytes))); }
  bool start_object(std::size_t) override {
    open_.push_back(place(Json::object()));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    open_.push_back(place(Json::array()));
    return true;
  }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // A repeated key keeps its last value.
    member_ = &(*open_.back())[name];
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& problem) override {
    error = problem.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (const auto tag = error.find("] ");
        error.starts_with("[json.") && tag != std::string::npos) {
      error.erase(0, tag + 2);
    }
    return false;
  }

 private:
  // Puts a value where the reader stands: the document, the member whose key
  // was just read, or the end of the open array.
  Json* place(Json&& item) {
    if (open_.empty()) {
      document = std::move(item);
      return &document;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(item));
      return &container.back();
    }
    *member_ = std::move(item);
    return member_;
  }

  bool value(Json&& item) {
    place(std::move(item));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  // The input has been read one character past the integer (or to its end).
  // The literal is read from the original text, where an integer that stood
  // for an overflowing number runs on past the "0" that was read.
  std::string numberText() const {
    std::size_t end = static_cast<std::size_t>(*furthest_ - input_.data());
    if (end > 0 && !isNumberChar(input_[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && isNumberChar(input_[start - 1])) --start;
    end = start;
    while (end < original_.size() && isNumberChar(original_[end])) ++end;
    return std::string(original_.substr(start, end - start));
  }

  std::string_view input_;
  std::string_view original_;
  const char** furthest_;
  // The arrays and objects being read, innermost last.
  std::vector<Json*> open_;
  Json* member_ = nullptr;
};

}  // namespace

bool isJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

Result<Json> parseFirstKeepingNumbers(ByteSpan text) {
  const std::string_view original = asText(text);
  const std::string readable = withoutOverflowingNumbers(original);
  const std::string_view input = readable;
  const char* furthest = input.data();
  DocumentBuilder builder(input, original, &furthest);
  const TrackingIterator first(input.data(), &furthest);
  const TrackingIterator last(input.data() + input.size(), nullptr);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(first, last, &builder, Json::input_format_t::json,
                             /*strict=*/false);
  } catch (const std::exception& problem) {
    return failf("invalid JSON: {}", problem.what());
  }
  if (!parsed) return failf("invalid JSON: {}", builder.error);
  return std::move(builder.document);
}

std::optional<std::string> numberLiteral(const Json& value) {
  if (!value.is_binary() || value.get_binary().subtype() != kNumberLiteral) return std::nullopt;
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace common::json
