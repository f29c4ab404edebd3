// Section encodings: importSection takes any bytes under every encoding without
// a crash; what it reads has whole records and comes back unchanged through
// exportSection and importSection; and the bytes of a section come back through
// exportSection and importSection, less a trailing partial record, whenever
// every float in them has a JSON form.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/byte_reader.hpp"
#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/project.hpp"

namespace {

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", property);
  std::abort();
}

struct encoding {
  const char* name;
  // Bytes per record; 1 for an encoding without records.
  std::size_t record;
  // Where the floats of a record lie, as [first, end) byte offsets.
  std::size_t floatsFrom;
  std::size_t floatsTo;
};

constexpr encoding kRoundTripping[] = {
    {"raw", 1, 0, 0},
    {"curve", 1, 0, 0},
    {"vec3", 12, 0, 12},
    {"triangles", 56, 32, 56},
};

constexpr const char* kOthers[] = {"wav", "RAW", ""};

resources::section sectionOf(const char* name) {
  resources::section s;
  s.File = "section";
  s.Encoding = name;
  return s;
}

bool floatsFinite(common::ByteSpan whole, const encoding& e) {
  for (std::size_t start = 0; start < whole.size(); start += e.record) {
    for (std::size_t at = start + e.floatsFrom; at < start + e.floatsTo; at += 4) {
      if (!std::isfinite(common::ByteReader(whole).from(at).f32le().value_or(0))) {
        return false;
      }
    }
  }
  return true;
}

void checkBytesComeBack(common::ByteSpan bytes, const encoding& e) {
  const resources::section s = sectionOf(e.name);
  const common::ByteSpan whole = bytes.first(bytes.size() - bytes.size() % e.record);
  const bool writable = floatsFinite(whole, e);
  const auto exported = resources::exportSection(bytes, s);
  require(exported.has_value() == writable, "export fails exactly on a non-finite float");
  if (!exported) return;
  const auto imported = resources::importSection(*exported, s);
  require(imported.has_value(), "import reads what export wrote");
  require(common::ByteSpan(*imported).size() == whole.size() &&
              std::equal(whole.begin(), whole.end(), imported->begin()),
          "export then import gives the whole records back");
}

void checkFileComesBack(common::ByteSpan file, const encoding& e) {
  const resources::section s = sectionOf(e.name);
  const auto imported = resources::importSection(file, s);
  if (!imported) {
    require(!imported.error().message.empty(), "an error has a message");
    return;
  }
  require(imported->size() % e.record == 0, "import yields whole records");
  const auto exported = resources::exportSection(*imported, s);
  require(exported.has_value(), "what import read can be written");
  const auto again = resources::importSection(*exported, s);
  require(again.has_value() && *again == *imported, "import, export, import is stable");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan bytes(data, size);
  for (const encoding& e : kRoundTripping) {
    checkFileComesBack(bytes, e);
    checkBytesComeBack(bytes, e);
  }
  for (const char* name : kOthers) {
    const auto imported = resources::importSection(bytes, sectionOf(name));
    require(!imported.has_value(), "encodings without a format here refuse every file");
  }
}
