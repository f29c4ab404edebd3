#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"

// carp.txt, the car's performance data: pairs of lines, a label ending in the
// field's index in parentheses and the field's value. The text is kept byte
// for byte (labels, order, number spellings, line ends, trailing bytes), so an
// unchanged file is written back as it was and a changed field changes its
// value line only.
namespace resources::carp {

// The largest text read as performance data; a real one is a few kilobytes.
inline constexpr std::size_t kMaxTextSize = 1 << 20;

// What each value of a field is.
enum class Kind { integer, number };

struct FieldInfo {
  std::string_view Name;
  int Index;
  Kind ValueKind;
  // 0 for a single value, else the number of values of the list.
  int Length;
  std::string_view Unit;
  // The label as the game's own files spell it, without the index.
  std::string_view Label;
};

// The games whose cars carry performance data.
enum class Game { zelk, previous };

// The fields of one game, in index order.
struct FieldSet {
  Game Of;
  std::string_view Name;
  std::vector<FieldInfo> Fields;
  // The rpm between two values of the torque curve.
  int TorqueStep;

  // By index, or by name; nothing when the set has no such field.
  const FieldInfo* at(int index) const;
  const FieldInfo* named(std::string_view name) const;
  // A field as a user names it: its name or its index in decimal.
  common::Result<const FieldInfo*> find(std::string_view nameOrIndex) const;
};

const FieldSet& fieldSet(Game game);
std::string_view kindName(Kind kind);

// One field as its two lines hold it.
struct Field {
  int Index = 0;
  // Each line's text and the line end that followed it ("\r\n", "\n" or
  // nothing at the very end).
  std::string Label;
  std::string LabelEnd;
  std::string Value;
  std::string ValueEnd;
  // The line of the label, counted from 1.
  std::size_t Line = 0;
};

class File {
 public:
  Game game = Game::zelk;
  // In the order of the text.
  std::vector<Field> Fields;
  // What follows the last value line: white space and NUL bytes.
  std::string Tail;

  std::string Bytes() const;
  const FieldSet& set() const { return fieldSet(game); }
  const Field* at(int index) const;
  Field* at(int index);

  // The field's value as shown: its value line without the white space around
  // it and without a list's trailing comma.
  common::Result<std::string> Get(std::string_view field) const;
  // Stores value, one number or a list as comma-separated text, in the
  // spelling of the old value (its decimals, separator and trailing comma).
  common::Status Set(std::string_view field, std::string_view value);
  // Whether Get already shows value for the field.
  bool Shows(std::string_view field, std::string_view value) const;
};

// Refuses what cannot be addressed: a label without an index, an index twice
// or past the game's set, a label without its value line, a text above
// kMaxTextSize.
common::Result<File> Parse(common::ByteSpan data);

// A value line's numbers, split at commas.
struct Values {
  std::vector<std::string_view> Items;
  bool TrailingComma = false;
};
Values splitValues(std::string_view value);

// One finding of Check about one field.
struct Problem {
  // The field's name and index, as "gear_ratios (8)"; for the fields that are
  // missing, when there are several, their count, as "80 fields".
  std::string Field;
  std::string Message;
};

// The problem as one sentence: "field gear_ratios (8) holds 7 values,
// expected 8", "2 fields are missing: ...".
std::string problemText(const Problem& problem);

// What the game needs beyond Parse: every index of the set present once, each
// list of its stated length, every value a finite number of its kind.
std::vector<Problem> Check(const File& file);

// The index text of a label, as "(8)" ends it; nothing when it has none.
bool labelIndex(std::string_view label, int& index);

}  // namespace resources::carp
