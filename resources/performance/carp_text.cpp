// The text of the performance data: its pairs of lines read and written back
// byte for byte.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "common/quote.hpp"
#include "resources/performance/carp.hpp"

namespace resources::carp {

namespace {

// A label as messages show it: long ones cut, so that a hostile line of
// megabytes does not become a message of megabytes.
std::string shownLabel(std::string_view label) {
  constexpr std::size_t kShown = 80;
  if (label.size() <= kShown) return common::quote(label);
  return common::quote(label.substr(0, kShown)) + "...";
}

bool blank(std::string_view rest) {
  // The length 5 is spelled out because the set ends in a NUL byte, where a plain C string would
  // stop; zero padding at the end of a file would then no longer count as blank.
  return rest.find_first_not_of(std::string_view(" \t\r\n\0", 5)) == rest.npos;
}

// Both views point into the parsed text and together cover exactly the bytes nextLine passed over,
// which is what lets File::Bytes give the text back.
struct Line {
  std::string_view Text;
  std::string_view End;
};

// The line that begins at position, which it moves past the line's end.
Line nextLine(std::string_view text, std::size_t& position) {
  const std::size_t feed = text.find('\n', position);
  const std::size_t stop = feed == text.npos ? text.size() : feed;
  std::size_t textEnd = stop;
  // A carriage return belongs to End when a feed follows it, else it stays in Text. For
  // "a(1)\r\nb" read from 0 the feed is at 5, so Text is 4 bytes, End is 2 and position becomes 6.
  // The test against position keeps an empty line from looking at the byte before it.
  if (feed != text.npos && textEnd > position && text[textEnd - 1] == '\r') --textEnd;
  const std::size_t next = feed == text.npos ? text.size() : feed + 1;
  Line line{text.substr(position, textEnd - position), text.substr(textEnd, next - textEnd)};
  position = next;
  return line;
}

// The previous game's text is the one without ZELK's last field whose torque
// curve is of 41 values, by its label or by its value line.
Game gameOf(const std::vector<Field>& fields) {
  const auto indexed = [&](int index) {
    return std::ranges::find_if(fields,
                                [index](const Field& field) { return field.Index == index; });
  };
  const int lastZelk = static_cast<int>(fieldSet(Game::zelk).Fields.size()) - 1;
  const auto torque = indexed(10);
  // Without a torque field nothing tells the games apart, so ZELK is assumed; a file without
  // fields ends here too.
  if (indexed(lastZelk) != fields.end() || torque == fields.end()) return Game::zelk;
  const std::size_t previousLength =
      static_cast<std::size_t>(fieldSet(Game::previous).at(10)->Length);
  if (torque->Label.find("(size 41)") != std::string::npos ||
      splitValues(torque->Value).Items.size() == previousLength) {
    return Game::previous;
  }
  return Game::zelk;
}

}  // namespace

bool labelIndex(std::string_view label, int& index) {
  if (!label.ends_with(')')) return false;
  const std::size_t open = label.rfind('(');
  if (open == label.npos) return false;
  // The last opening parenthesis counts: "Torque (size 41) (10)" has 21 bytes with that one at 17,
  // which leaves the 2 digits "10".
  const std::string_view digits = label.substr(open + 1, label.size() - open - 2);
  // Four digits are more than any set has, and cannot overflow.
  if (digits.empty() || digits.size() > 4) return false;
  // Signs and spaces are refused here, so from_chars cannot fail and its result is not looked at.
  // A false return leaves index as it was.
  if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::from_chars(digits.data(), digits.data() + digits.size(), index);
  return true;
}

// Reads the pairs first and judges their indexes afterwards, because the valid indexes depend on
// the game and gameOf needs the whole list to tell it. Empty text gives a File without fields.
common::Result<File> Parse(common::ByteSpan data) {
  if (data.size() > kMaxTextSize) {
    return common::failf("carp text of {} bytes is larger than the {} bytes it can be", data.size(),
                         kMaxTextSize);
  }
  const std::string_view text = common::asText(data);
  File file;
  std::size_t position = 0;
  std::size_t lineNumber = 0;
  while (position < text.size()) {
    // Tested only where a label is due: blank lines after the last pair become Tail, while one
    // between pairs is read as a label and fails.
    if (blank(text.substr(position))) {
      file.Tail = std::string(text.substr(position));
      break;
    }
    const Line label = nextLine(text, position);
    ++lineNumber;
    Field field;
    field.Line = lineNumber;
    if (!labelIndex(label.Text, field.Index)) {
      return common::failf("carp line {}: label {} has no index in parentheses", lineNumber,
                           shownLabel(label.Text));
    }
    if (position >= text.size()) {
      return common::failf("carp line {}: label {} has no value line", lineNumber,
                           shownLabel(label.Text));
    }
    const Line value = nextLine(text, position);
    ++lineNumber;
    field.Label = std::string(label.Text);
    field.LabelEnd = std::string(label.End);
    field.Value = std::string(value.Text);
    field.ValueEnd = std::string(value.End);
    file.Fields.push_back(std::move(field));
  }

  file.game = gameOf(file.Fields);
  const FieldSet& set = fieldSet(file.game);
  std::map<int, std::size_t> seen;
  for (const Field& field : file.Fields) {
    if (set.at(field.Index) == nullptr) {
      return common::failf("carp line {}: index {} is past the {} fields (0 to {}) of a {} car",
                           field.Line, field.Index, set.Fields.size(), set.Fields.size() - 1,
                           set.Name);
    }
    // emplace keeps the earlier entry when the index is already there, so first->second is the
    // line of the first label.
    const auto [first, added] = seen.emplace(field.Index, field.Line);
    if (!added) {
      return common::failf("carp line {}: index {} appears twice (first on line {})", field.Line,
                           field.Index, first->second);
    }
  }
  return file;
}

// Fields go out in file order, not by index. Parse puts each byte of the text into one of these
// four strings or into Tail, so an unchanged File gives its input back.
std::string File::Bytes() const {
  std::string out;
  for (const Field& field : Fields) {
    out.append(field.Label).append(field.LabelEnd).append(field.Value).append(field.ValueEnd);
  }
  out += Tail;
  return out;
}

const Field* File::at(int index) const {
  const auto found =
      std::ranges::find_if(Fields, [index](const Field& field) { return field.Index == index; });
  return found == Fields.end() ? nullptr : &*found;
}

Field* File::at(int index) {
  // as_const selects the const overload; without it this method would call itself without end.
  return const_cast<Field*>(std::as_const(*this).at(index));
}

}  // namespace resources::carp
