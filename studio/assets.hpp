#pragma once

#include <span>
#include <string_view>

namespace studio {

// One file of the studio's page, built into the program.
struct Asset {
  std::string_view path;  // as requested under /assets/, or "index.html"
  std::string_view contentType;
  std::span<const unsigned char> bytes;
};

// The built-in file of that path, nullptr when there is none.
const Asset* findAsset(std::string_view path);

}  // namespace studio
