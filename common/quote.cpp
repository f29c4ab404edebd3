/*
 * Makes arbitrary bytes fit to show in a message. Both public functions walk the text with
 * decodeRune, one character per step, and advance by the size it reports; an invalid byte counts
 * as size 1, so the walk picks up again at the very next byte. They share appendEscaped for the
 * spelling of escapes and differ only in which characters they send there.
 */
#include "common/quote.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include "common/utf8.hpp"

namespace common {

namespace {

bool isPrintable(char32_t rune) {
  if (rune == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(rune))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

void appendEscaped(std::string& out, char32_t rune) {
  switch (rune) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (rune < ' ' || rune == 0x7F) {
    out += fmt::format("\\x{:02x}", static_cast<unsigned>(rune));
  } else if (rune < 0x10000) {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(rune));
  } else {
    out += fmt::format("\\U{:08x}", static_cast<unsigned>(rune));
  }
}

bool isControl(char32_t rune) {
  return rune < 0x20 || rune == 0x7F || (rune >= 0x80 && rune <= 0x9F);
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeRune(text, pos);
    if (!rune.valid) {
      // The byte is taken from the text, because rune.value is U+FFFD for every invalid byte.
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
    } else if (isControl(rune.value)) {
      appendEscaped(out, rune.value);
    } else {
      out.append(text.substr(pos, rune.size));
    }
    pos += rune.size;
  }
  return out;
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeRune(text, pos);
    if (!rune.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
    } else if (rune.value == '"' || rune.value == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(rune.value));
    } else if (isPrintable(rune.value)) {
      out.append(text.substr(pos, rune.size));
    } else {
      appendEscaped(out, rune.value);
    }
    pos += rune.size;
  }
  out.push_back('"');
  return out;
}

}  // namespace common
