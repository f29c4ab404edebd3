#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace trakker {

struct tableCell {
  std::string Text;
  // The duplicate check that flagged this cell; empty for a normal cell.
  std::string Duplicate;
};

// Prints aligned columns separated by two blanks; flagged cells are highlighted
// when color is on.
common::Status printTable(const std::vector<std::string>& headers,
                          const std::vector<std::vector<tableCell>>& rows,
                          const std::set<std::size_t>& rightAligned, bool color);
std::string pad(std::string_view value, std::size_t width, bool right);
// Keeps a value on one line and harmless for the terminal.
std::string cleanCell(std::string_view value);
std::string yesNo(bool value);
common::Result<bool> resolveColor(std::string_view mode);
bool isTerminal(std::FILE* file);
// Lets the console interpret colour escape sequences; false when it cannot.
bool enableVirtualTerminal(std::FILE* file);

}  // namespace trakker
