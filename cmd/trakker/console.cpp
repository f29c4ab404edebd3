/*
 * Lays out text tables for stdout and decides whether they may carry colour. printTable measures
 * the columns, builds the whole output in memory and hands it to writeStdout in one call. It
 * writes cell text as given, so values read from files have to pass through cleanCell first. The
 * colour argument is meant to come from resolveColor, which also switches the console into the
 * mode that the escape sequences need.
 */
#include "cmd/trakker/console.hpp"

#include <sys/stat.h>

#include "cmd/trakker/output.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"

#ifdef _WIN32
#include <io.h>
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace trakker {

namespace {

// Red background (41) with white text (37); the end sequence resets all attributes.
constexpr std::string_view kHighlightStart = "\x1b[41m\x1b[37m";
constexpr std::string_view kHighlightEnd = "\x1b[0m";

}  // namespace

std::string pad(std::string_view value, std::size_t width, bool right) {
  // The comparison comes before the subtraction because the sizes are unsigned: a value longer
  // than width would wrap to a huge count. Such a value is returned uncut.
  const std::string fill(width > value.size() ? width - value.size() : 0, ' ');
  return right ? fill + std::string(value) : std::string(value) + fill;
}

common::Status printTable(const std::vector<std::string>& headers,
                          const std::vector<std::vector<tableCell>>& rows,
                          const std::set<std::size_t>& rightAligned, bool color) {
  std::vector<std::size_t> widths;
  for (const std::string& header : headers) widths.push_back(header.size());
  for (const auto& row : rows) {
    // Cells beyond the last header are ignored, and a row may be shorter than the headers.
    for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].Text.size());
    }
  }

  std::string out;
  for (std::size_t column = 0; column < headers.size(); ++column) {
    if (column > 0) out += "  ";
    out += pad(headers[column], widths[column], rightAligned.contains(column));
  }
  out += '\n';
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
      const tableCell& cell = row[column];
      if (column > 0) line += "  ";
      // Cannot wrap, since the first pass made each width at least as large as every cell in its
      // column.
      const std::string fill(widths[column] - cell.Text.size(), ' ');
      const bool right = rightAligned.contains(column);
      if (right) line += fill;
      // The fill stays outside the sequences, so only the text turns red and the escape bytes do
      // not count towards the width.
      if (color && !cell.Duplicate.empty()) {
        line += kHighlightStart;
        line += cell.Text;
        line += kHighlightEnd;
      } else {
        line += cell.Text;
      }
      if (!right) line += fill;
    }
    // Drops the fill behind the last column. For a line of blanks only, npos + 1 is 0 and the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return writeStdout(out);
}

std::string cleanCell(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t pos = 0; pos < value.size();) {
    const common::Rune rune = common::decodeRune(value, pos);
    // Tabs and line breaks would break the row; every other control character
    // (ESC above all) could drive the terminal, so none of them reaches it.
    const bool control = rune.valid && (rune.value < 0x20 || rune.value == 0x7F ||
                                        (rune.value >= 0x80 && rune.value <= 0x9F));
    // Each control character becomes one blank, so "A\tB" turns into "A B".
    if (control) {
      out.push_back(' ');
    } else if (!rune.valid) {
      common::appendRune(out, common::kReplacementChar);
    } else {
      out.append(value.substr(pos, rune.size));
    }
    pos += rune.size;
  }
  return out;
}

std::string yesNo(bool value) {
  return value ? "yes" : "no";
}

common::Result<bool> resolveColor(std::string_view mode) {
  const std::string key = common::toLower(common::trimSpace(mode));
  if (key == "never" || key == "no" || key == "off") return false;
  if (key == "always" || key == "yes" || key == "on") {
    // The result is ignored: an explicit request keeps colour on even if the switch fails.
    enableVirtualTerminal(stdout);
    return true;
  }
  // The console mode is touched only when stdout is a terminal.
  if (key == "auto" || key.empty()) return isTerminal(stdout) && enableVirtualTerminal(stdout);
  return common::failf("unknown -color value {} (use auto, always or never)", common::quote(mode));
}

bool isTerminal(std::FILE* file) {
  struct stat info {};
  // A failed query, as for a closed stream, counts as no terminal. Pipes and regular files are not
  // character devices and give false too.
  if (fstat(fileno(file), &info) != 0) return false;
  return (info.st_mode & S_IFMT) == S_IFCHR;
}

#ifndef _WIN32
// Terminals outside Windows understand the escape sequences without a switch.
bool enableVirtualTerminal(std::FILE*) {
  return true;
}
#endif

}  // namespace trakker
