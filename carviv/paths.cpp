#include "carviv/paths.hpp"

#include <vector>

namespace carviv {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool isSeparator(char c) {
  return c == '/' || c == '\\';
}
// "C:" in front of a path, which cleaning keeps as it is.
std::size_t volumeLength(std::string_view path) {
  const bool letter =
      !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}
#else
constexpr char kSeparator = '/';
bool isSeparator(char c) {
  return c == '/';
}
std::size_t volumeLength(std::string_view) {
  return 0;
}
#endif

std::string lastElement(std::string_view path) {
  path.remove_prefix(volumeLength(path));
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  if (path.empty()) return std::string(1, kSeparator);
  std::size_t start = path.size();
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

}  // namespace

std::string cleanPath(std::string_view path) {
  const std::size_t volume = volumeLength(path);
  std::string out(path.substr(0, volume));
  path.remove_prefix(volume);
  const bool rooted = !path.empty() && isSeparator(path.front());

  std::vector<std::string_view> elements;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::string_view element = path.substr(start, end - start);
    if (element == "..") {
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
    } else if (!element.empty() && element != ".") {
      elements.push_back(element);
    }
    start = end + 1;
  }

  if (rooted) out.push_back(kSeparator);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out.push_back(kSeparator);
    out += elements[i];
  }
  if (elements.empty() && !rooted) out.push_back('.');
  return out;
}

std::string joinPath(std::string_view base, std::string_view name) {
  if (base.empty()) return cleanPath(name);
  if (name.empty()) return cleanPath(base);
  std::string joined(base);
  joined.push_back(kSeparator);
  joined += name;
  return cleanPath(joined);
}

std::string folderName(std::string_view path) {
  std::size_t end = path.size();
  while (end > volumeLength(path) && !isSeparator(path[end - 1])) --end;
  return lastElement(cleanPath(path.substr(0, end)));
}

}  // namespace carviv
