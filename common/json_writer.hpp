#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base64.hpp"
#include "common/bytes.hpp"

namespace common {

// Writes JSON the way every file and listing of this program looks: two blanks
// per level, each member and element on its own line, "<", ">" and "&" escaped,
// bytes that are not valid UTF-8 written as U+FFFD, one final line feed.
// Written by hand because the key order, float text and escaping rules are fixed.
class JsonWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The member name of the next value inside an object.
  void key(std::string_view name);

  void string(std::string_view value);
  void number(std::int64_t value);
  void unsignedNumber(std::uint64_t value);
  // The shortest text that reads back as the same 32-bit float.
  void float32(float value);
  void boolean(bool value);
  void null();
  // Standard Base64 with "=" fill.
  void bytes(ByteSpan value);

  // A value by its type: texts as strings, bool as a boolean, integers as numbers.
  void value(std::string_view text) { string(text); }
  void value(const char* text) { string(text); }
  void value(const std::string& text) { string(text); }
  void value(bool flag) { boolean(flag); }
  template <std::integral T>
  requires(!std::same_as<T, bool>) void value(T integer) {
    if constexpr (std::signed_integral<T>) {
      number(integer);
    } else {
      unsignedNumber(integer);
    }
  }
  // A whole document that another writer finished, as the next value, indented
  // to its place.
  void document(std::string_view finished);
  // A member of the object being written: its name, then its value.
  template <typename T>
  void member(std::string_view name, const T& memberValue) {
    key(name);
    value(memberValue);
  }

  // The document with its final line feed.
  std::string finish();

 private:
  struct Level {
    bool isObject;
    int count;
  };
  void beforeValue();
  void end(char close);
  void newline(std::size_t depth);

  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

std::string jsonQuote(std::string_view text);
std::string float32Text(float value);

}  // namespace common
