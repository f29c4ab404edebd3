/*
 * Gives tests scratch folders, whole-file reading and writing, and binary fixtures built as byte
 * strings. The integer helpers produce bytes by shifting, so fixtures come out the same whatever
 * the host's byte order, and the archive, fedata and curve table builders place those bytes at
 * fixed or computed offsets. Builders work in memory; only writeCarArchive also puts its result on
 * disk, through writeText. A TempDir owns its folder from construction to destruction, so paths
 * taken from it are good only while it lives.
 */
#include "tests/support/test_support.hpp"

#include "common/path_text.hpp"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// Names of the direct entries, subfolders included. They are sorted because directory_iterator
// promises no order.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(common::fromPath(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name is already there, and the loop tries the next
  // one; other errors throw. The process id keeps parallel test programs apart, the counter the
  // folders within one.
  for (;;) {
    path_ = base / ("trakker-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                    "-" + std::to_string(std::rand()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // Errors are collected and dropped, since a destructor must not throw.
  std::error_code ignored;
  // Tests may leave read-only files or folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

#ifdef _WIN32

std::string TempDir::operator/(std::string_view name) const {
  // Going through u8string makes the path read name as UTF-8; plain chars would be taken in the
  // active code page.
  const std::u8string text = (path_ / std::u8string(name.begin(), name.end())).u8string();
  return nativePath(std::string(text.begin(), text.end()));
}

std::string nativePath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

#else

std::string TempDir::operator/(std::string_view name) const {
  return (path_ / name).string();
}

std::string nativePath(std::string path) {
  return path;
}

#endif

std::string readText(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are on Windows, so bytes compare exactly.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void writeText(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("cannot write " + path.string());
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string be32(std::uint32_t value) {
  // Each cast keeps the low 8 bits: 0x01020304 becomes 01 02 03 04. The braces list single chars,
  // so zero bytes stay in the string.
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string le16(std::uint16_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string le32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

std::string makeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::uint32_t dataStart = 16;
  std::uint32_t dataSize = 0;
  for (const auto& [name, data] : entries) {
    // A directory entry takes two 4-byte words, the name and its NUL, hence 9. One entry "a" with
    // 3 bytes of data gives a data start of 16 + 10 = 26 and a total size of 29.
    dataStart += static_cast<std::uint32_t>(name.size() + 9);
    dataSize += static_cast<std::uint32_t>(data.size());
  }
  std::string out = "BIGF" + be32(dataStart + dataSize) +
                    be32(static_cast<std::uint32_t>(entries.size())) + be32(dataStart);
  // Offsets count from the start of the archive, and the data follows in entry order without
  // padding, so both loops must walk the same order.
  std::uint32_t offset = dataStart;
  for (const auto& [name, data] : entries) {
    out += be32(offset) + be32(static_cast<std::uint32_t>(data.size())) + name;
    out.push_back('\0');
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& entry : entries) out += entry.second;
  return out;
}

std::string makeFedata(const FedataFields& fields) {
  std::string bytes(960, '\0');
  bytes[0] = 4;
  // Cuts a longer id to 4 bytes and replaces as many bytes as it writes, so the fixed part stays
  // 960 bytes long and later offsets hold.
  bytes.replace(274, std::min<std::size_t>(fields.carId.size(), 4), fields.carId.substr(0, 4));
  bytes.replace(798, 2, le16(fields.serial));
  bytes[890] = static_cast<char>(fields.flags);
  bytes[891] = static_cast<char>(fields.roofFlags);
  bytes[898] = static_cast<char>(fields.carClass);
  bytes.replace(926, 4, le32(static_cast<std::uint32_t>(fields.price)));
  // The number of strings; it must agree with the size of texts and of the offset table.
  bytes.replace(958, 2, le16(41));
  std::vector<std::string> texts(41);
  texts[0] = fields.manufacturer;
  texts[2] = fields.carName;
  texts[3] = fields.priceText;
  std::string strings;
  // The strings start behind the table, at 960 + 164 = 1124. An empty text still gets an offset
  // and a NUL: with "Ab" first, the second string lies at 1127.
  const std::size_t stringStart = 960 + 41 * 4;
  for (const std::string& text : texts) {
    bytes += le32(static_cast<std::uint32_t>(stringStart + strings.size()));
    strings += text;
    strings.push_back('\0');
  }
  return bytes + strings;
}

void writeCarArchive(const std::filesystem::path& folder,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  std::filesystem::create_directories(folder);
  writeText(folder / "car.viv", makeArchive(entries));
}

std::string curveTable() {
  std::string table(1500, '\0');
  // Patterned filler that repeats only after 256 bytes, since 13 is odd.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i * 13 + 5);
  table.replace(0, 4, "CRDl");
  table.replace(4, 2, le16(2));
  for (std::size_t i = 0; i < 16; ++i) table.replace(296 + 4 * i, 4, le32(0));
  // Each offset counts from its own slot: 104 at 296 leads to 400, and 612 at 300 leads to 912.
  // The other 14 slots stay zero.
  table.replace(296, 4, le32(400 - 296));
  table.replace(300, 4, le32(912 - 300));
  return table;
}

}  // namespace testing_support
