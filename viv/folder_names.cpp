// The file names that archive entries get in an extracted folder.
#include <fmt/format.h>

#include <algorithm>

#include "common/path_text.hpp"
#include "common/utf8.hpp"
#include "viv/folder_form.hpp"

namespace viv {

namespace {

// Where the last path element starts, once trailing separators are gone.
std::string_view lastElement(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
#endif
  if (path.empty()) return path;
  const std::size_t last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return "/";
  path = path.substr(0, last + 1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Each run of bytes that is not valid UTF-8 becomes one "_".
std::string replaceInvalidRuns(std::string_view text) {
  std::string out;
  bool inRun = false;
  for (std::size_t position = 0; position < text.size();) {
    const common::Rune rune = common::decodeRune(text, position);
    if (rune.valid) {
      out.append(text.substr(position, rune.size));
    } else if (!inRun) {
      out += '_';
    }
    inRun = !rune.valid;
    position += rune.size;
  }
  return out;
}

// Names longer than this many bytes are shortened, leaving room for the
// " (N)" of a unique name within what file systems take (255).
constexpr std::size_t kLongestName = 240;

// The name cut to kLongestName bytes at a character's start, keeping a short
// extension.
std::string fitName(const std::string& name) {
  if (name.size() <= kLongestName) return name;
  const std::size_t dot = common::extensionDot(name);
  const std::string extension =
      dot != std::string::npos && name.size() - dot <= 32 ? name.substr(dot) : std::string();
  std::size_t keep = kLongestName - extension.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + extension;
}

}  // namespace

std::string safeName(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string cleaned = replaceInvalidRuns(lastElement(slashed));
  if (cleaned.empty() || cleaned == "." || cleaned == ".." || cleaned == "/") return "entry";
  return fitName(cleaned);
}

std::string uniqueName(std::map<std::string, int>& used, std::string_view name) {
  const std::string key = common::toLower(name);
  if (++used[key] == 1) return std::string(name);
  const std::size_t dot = common::extensionDot(name);
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  std::string candidate;
  while (true) {
    candidate = fmt::format("{} ({}){}", base, used[key], extension);
    const auto taken = used.find(common::toLower(candidate));
    if (taken == used.end() || taken->second == 0) break;
    ++used[key];
  }
  ++used[common::toLower(candidate)];
  return candidate;
}

}  // namespace viv
