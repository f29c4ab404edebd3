/*
 * Converts between UTF-8 text and std::filesystem paths, lists folders in a fixed order, and takes
 * paths apart or puts them together as text. The lexical functions never ask the file system, so
 * links are not followed and a path need not exist. cleanPath and cleanSlashPath share one routine
 * and differ in the separators and the drive prefix they hand it; joinPath and parentPath end in
 * cleanPath, so their results are already in shortest form.
 */
#include "common/path_text.hpp"

#include <algorithm>
#include <utility>

#include "common/file_io.hpp"
#include "common/temporary_file.hpp"
#include "common/utf8.hpp"
#include "common/windows_text.hpp"

namespace common {

#ifdef _WIN32

std::filesystem::path toPath(const std::string& text) {
  // Going through u8string makes the library read the bytes as UTF-8; a plain std::string would be
  // read in the system's narrow encoding.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string fromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

Error fileSystemError(std::string_view op, std::string_view path, std::error_code error) {
  return Error{fmt::format("{} {}: {}", op, path, plainMessage(error.message()))};
}

#else

std::filesystem::path toPath(const std::string& text) {
  return std::filesystem::path(text);
}

std::string fromPath(const std::filesystem::path& path) {
  return path.string();
}

// The library reports POSIX failures with their errno value.
Error fileSystemError(std::string_view op, std::string_view path, std::error_code error) {
  return pathError(op, path, error.value());
}

#endif

Result<std::vector<std::filesystem::directory_entry>> folderEntries(
    const std::filesystem::path& folder, FolderContent content) {
  std::error_code error;
  std::vector<std::filesystem::directory_entry> entries;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::unexpected(fileSystemError("open", fromPath(folder), error));
  // A failing increment turns the iterator into the end iterator, so the loop stops and the check
  // after it reports the error instead of returning a partial list.
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (content == FolderContent::entries && isTemporaryName(fromPath(it->path().filename()))) {
      continue;
    }
    entries.push_back(*it);
  }
  if (error) return std::unexpected(fileSystemError("readdir", fromPath(folder), error));
  // Each name made once, not once for every comparison.
  std::vector<std::pair<std::string, std::size_t>> names;
  names.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    names.emplace_back(fromPath(entries[i].path().filename()), i);
  }
  // Pairs are compared by name first, and the index then leads back to the entry; each index
  // occurs once, so each entry is moved once.
  std::ranges::sort(names);
  std::vector<std::filesystem::directory_entry> sorted;
  sorted.reserve(entries.size());
  for (const auto& [name, at] : names) sorted.push_back(std::move(entries[at]));
  return sorted;
}

}  // namespace common

namespace common {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool isNativeSeparator(char c) {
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
bool isNativeSeparator(char c) {
  return c == '/';
}
std::size_t volumeLength(std::string_view) {
  return 0;
}
#endif

bool isSlash(char c) {
  return c == '/';
}

// Splits the path behind its volume into elements, then joins those that remain. "/a/../../b//c/."
// becomes "/b/c", because a ".." at a root has nowhere to go, while the relative "a/../../b"
// becomes "../b".
std::string cleaned(std::string_view path, std::size_t volume, bool (*isSeparator)(char),
                    char separator) {
  std::string out(path.substr(0, volume));
  path.remove_prefix(volume);
  const bool rooted = !path.empty() && isSeparator(path.front());

  std::vector<std::string_view> elements;
  std::size_t start = 0;
  // The bound includes path.size(), so an empty path or a trailing separator gives one last empty
  // element, which is skipped.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::string_view element = path.substr(start, end - start);
    if (element == "..") {
      // A ".." that was kept must not be removed by the next one: "../.." stays as it is.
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

  if (rooted) out.push_back(separator);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out += elements[i];
  }
  // The volume does not count as an element, so on Windows "C:" becomes "C:.", while the rooted
  // "C:\" stays.
  if (elements.empty() && !rooted) out.push_back('.');
  return out;
}

}  // namespace

std::string cleanPath(std::string_view path) {
  return cleaned(path, volumeLength(path), isNativeSeparator, kSeparator);
}

std::string cleanSlashPath(std::string_view path) {
  return cleaned(path, 0, isSlash, '/');
}

std::string joinPath(std::string_view base, std::string_view name) {
  // Joining onto an empty base would put a separator in front and turn a relative name into a
  // rooted one.
  if (base.empty()) return cleanPath(name);
  if (name.empty()) return cleanPath(base);
  std::string joined(base);
  joined.push_back(kSeparator);
  joined += name;
  return cleanPath(joined);
}

// Trailing separators are ignored, so "a/b/" gives "b". An empty path gives the separator, just as
// a root does.
std::string lastPathElement(std::string_view path) {
  path.remove_prefix(volumeLength(path));
  while (!path.empty() && isNativeSeparator(path.back())) path.remove_suffix(1);
  if (path.empty()) return std::string(1, kSeparator);
  std::size_t start = path.size();
  while (start > 0 && !isNativeSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

// Only the text behind the last separator is dropped: "a/b" gives "a", but "a/b/" gives "a/b", as
// its last element is empty.
std::string parentPath(std::string_view path) {
  std::size_t end = path.size();
  while (end > volumeLength(path) && !isNativeSeparator(path[end - 1])) --end;
  return cleanPath(path.substr(0, end));
}

std::size_t extensionDot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return dot;
  // In "v1.2/readme" the last dot belongs to the folder, so the name has no extension.
  return name.find_first_of("/\\", dot) == std::string_view::npos ? dot : std::string_view::npos;
}

std::string fileExtension(std::string_view name) {
  const std::size_t dot = extensionDot(name);
  if (dot == std::string_view::npos) return {};
  // A trailing dot gives an empty extension, the same result as no dot at all.
  return toLower(name.substr(dot + 1));
}

}  // namespace common
