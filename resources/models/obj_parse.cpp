// Reading OBJ text line by line: the fields of each line are views into the
// data, numbers are read in place, so a line costs no allocation of its own.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "common/mapped_file.hpp"
#include "common/quote.hpp"
#include "resources/models/fce_obj_import.hpp"
#include "resources/models/text_release.hpp"

namespace resources {

namespace {

// Coordinates are checked as doubles against the largest finite float, so narrowing an accepted
// one to float stays finite.
constexpr double kLargestFloat = 3.4028234663852886e38;

// What a byte is to the field splitter: a blank, the "#" that ends the line,
// or part of a field.
enum class ByteKind : std::uint8_t { field, blank, comment };

// Value-initialising the table makes each byte a field, since that enumerator is zero; it has to
// stay first in ByteKind. A newline needs no entry because lines are cut before they are split.
constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  for (const char c : {' ', '\t', '\r', '\v', '\f'}) {
    kinds[static_cast<unsigned char>(c)] = ByteKind::blank;
  }
  kinds['#'] = ByteKind::comment;
  return kinds;
}();

ByteKind kindOf(char c) {
  // Where char is signed, bytes from 0x80 up are negative, so they must become unsigned before
  // they index the table.
  return kByteKinds[static_cast<unsigned char>(c)];
}

// Up to kMaxFields fields of a line, cut at its first "#", split at runs of
// white space; count tells how many the line has (it may be more than were
// kept).
constexpr std::size_t kMaxFields = 5;
// The views point into the line's text and own nothing. Five slots hold a keyword and up to four
// values, one more than the longest accepted statement needs; statements are judged by count, so a
// surplus field is noticed even when it was not kept.
struct Fields {
  std::array<std::string_view, kMaxFields> field{};
  std::size_t count = 0;
};

// "f 1/1 2/2 3/3 # x" gives a count of 4. A "#" also ends a field that it touches, so "o a#b"
// names the object "a".
Fields splitFields(std::string_view line) {
  Fields fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && kindOf(line[at]) == ByteKind::blank) ++at;
    // Trailing blanks lead here too, so they add no empty field to the count.
    if (at == line.size() || kindOf(line[at]) == ByteKind::comment) break;
    const std::size_t start = at;
    while (at < line.size() && kindOf(line[at]) == ByteKind::field) ++at;
    if (fields.count < kMaxFields) fields.field[fields.count] = line.substr(start, at - start);
    ++fields.count;
  }
  return fields;
}

#if defined(_LIBCPP_VERSION)
// libc++ has no floating-point from_chars; strtod reads the same forms in the
// C locale, from a copy that ends in NUL.
std::optional<double> readUnsigned(std::string_view digits, std::chars_format format) {
  // readNumber has stripped the "0x", which strtod needs in order to read hexadecimal.
  const std::string text =
      format == std::chars_format::hex ? "0x" + std::string(digits) : std::string(digits);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so anything short of the full length means
  // trailing junk.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}
#else
std::optional<double> readUnsigned(std::string_view digits, std::chars_format format) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, format);
  // This test comes before the range test so that "1e999x" is refused as malformed and not taken
  // as a huge number. Text with no number at all also ends here, because from_chars then returns
  // the start.
  if (end != digits.data() + digits.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range of a double: a negative exponent underflows to zero,
    // anything else is too large for any coordinate.
    const bool tiny = digits.find("e-") != std::string_view::npos ||
                      digits.find("E-") != std::string_view::npos ||
                      digits.find("p-") != std::string_view::npos ||
                      digits.find("P-") != std::string_view::npos;
    // "1e-999" becomes 0, while "1e999" becomes infinity, which coordinate() then refuses.
    return tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}
#endif

// A number in decimal, exponent or hexadecimal-float notation, or one of the
// words NaN, Inf and Infinity, with an optional sign.
std::optional<double> readNumber(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    // The sign is taken off here because from_chars accepts no leading "+". "-0x1p3" is read as
    // "1p3" in hexadecimal form, giving 8, and is negated at the end to -8.
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // from_chars would accept a minus of its own, so without this test "+-1" would pass as -1.
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
  auto format = std::chars_format::general;
  // A bare "0x" stays in the general form, where reading stops after the "0" and the text is
  // refused for its leftover "x".
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    format = std::chars_format::hex;
    digits.remove_prefix(2);
    // The hexadecimal form needs its "p" exponent.
    if (digits.find_first_of("pP") == std::string_view::npos) return std::nullopt;
  }
  const std::optional<double> value = readUnsigned(digits, format);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

common::Result<double> coordinate(std::string_view text) {
  const std::optional<double> value = readNumber(text);
  // NaN needs its own test, since a comparison with it is false and would let it through the range
  // check. Infinity, whether written as a word or produced by overflow, fails the range check.
  if (!value || std::isnan(*value) || std::abs(*value) > kLargestFloat) {
    return common::failf("invalid coordinate {}", common::quote(text));
  }
  return *value;
}

bool lowerHex(std::string_view text) {
  return std::ranges::all_of(
      text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The result of from_chars goes unchecked because fceMaterialName has already verified eight
// hexadecimal digits, which fit in 32 bits.
std::uint32_t hexWord(std::string_view text) {
  std::uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

// The texture page and flags of an FCE material name, "fce_t%08x_f%08x" with
// lower-case digits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> fceMaterialName(std::string_view name) {
  // The length is 5 + 8 + 2 + 8 = 23 and is tested first, so each substr below starts inside the
  // name. "fce_t00000001_f00000002" gives texture 1 and flags 2.
  if (name.size() != 23 || !name.starts_with("fce_t") || name.substr(13, 2) != "_f" ||
      !lowerHex(name.substr(5, 8)) || !lowerHex(name.substr(15, 8))) {
    return std::nullopt;
  }
  return std::pair{hexWord(name.substr(5, 8)), hexWord(name.substr(15, 8))};
}

// How many lines of the text may be statements that add to a list: those
// that begin with the keyword and a blank and are long enough to be sound
// ("v 0 0 0", "vt 0 0", "vn 0 0 0", "f 1/1 1/1 1/1", "o x"). The lists are
// reserved to these counts once, so that they never move while they grow,
// and what is reserved stays a small multiple of the text however it is made.
struct StatementCounts {
  std::size_t vertices = 0;
  std::size_t uvs = 0;
  std::size_t normals = 0;
  std::size_t faces = 0;
  std::size_t objects = 0;
};

// The counts are only for reserving and validate nothing. An indented statement is not counted
// though the reader accepts it; the lists then grow in the ordinary way.
StatementCounts countStatements(common::ByteSpan data) {
  const std::string_view text = common::asText(data);
  textRelease release(data);
  StatementCounts counts;
  const auto starts = [](std::string_view line, std::string_view keyword, std::size_t shortest) {
    // Each shortest length exceeds its keyword's length, so testing the size first keeps the index
    // of the following byte in range.
    return line.size() >= shortest && line.starts_with(keyword) &&
           kindOf(line[keyword.size()]) == ByteKind::blank;
  };
  for (std::size_t at = 0; at < text.size();) {
    const char* newline =
        static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
    const std::size_t end =
        newline == nullptr ? text.size() : static_cast<std::size_t>(newline - text.data());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // After a last line without a newline, at is one past the size, which readTo does not allow.
    release.readTo(std::min(at, text.size()));
    if (line.size() < 3) continue;
    switch (line[0]) {
      case 'v':
        // At most one of the three adds 1, because the keyword must be followed directly by a
        // blank: "vt 0 0" fails the test for "v".
        counts.vertices += starts(line, "v", 7);
        counts.uvs += starts(line, "vt", 6);
        counts.normals += starts(line, "vn", 8);
        break;
      case 'f':
        counts.faces += starts(line, "f", 13);
        break;
      case 'o':
        counts.objects += starts(line, "o", 3);
        break;
      default:
        break;
    }
  }
  return counts;
}

// Builds the document one statement at a time. The material set by usemtl stays in force for the
// faces after it, even across a new object, and indices are resolved against the lists as they
// stand at that line, so the lines must arrive in text order. The first failure ends the parse.
class Reader {
 public:
  // With generic materials a face may come before any usemtl; it then takes the initial texture 0
  // and flags 1.
  Reader(bool genericMaterials, const StatementCounts& counts)
      : genericMaterials_(genericMaterials), materialSeen_(genericMaterials) {
    document_.vertices.reserve(counts.vertices);
    document_.referenced.reserve(counts.vertices);
    document_.uvs.reserve(counts.uvs);
    document_.normals.reserve(counts.normals);
    document_.objects.reserve(counts.objects, counts.faces);
  }

  common::Status line(std::string_view text) {
    const Fields fields = splitFields(text);
    if (fields.count == 0) return {};
    const std::string_view keyword = fields.field[0];
    if (keyword == "mtllib" || keyword == "g" || keyword == "s") return {};
    if (keyword == "o") return object(fields);
    if (keyword == "usemtl") return material(fields);
    if (keyword == "v") return vertex(fields);
    if (keyword == "vt") return uv(fields);
    if (keyword == "vn") return normal(fields);
    if (keyword == "f") return face(fields);
    return common::failf("unsupported OBJ statement {}", common::quote(keyword));
  }

  // Moves the document out, so call it once, after the last line.
  objDocument take() { return std::move(document_); }

 private:
  common::Status object(const Fields& fields) {
    if (fields.count != 2) return common::fail("expected a single FCE object name");
    document_.objects.add(fields.field[1], document_.vertices.size());
    return {};
  }

  common::Status material(const Fields& fields) {
    if (fields.count != 2) return common::fail("missing FCE material name");
    const std::string_view name = fields.field[1];
    // The exact form is tried first, so encoded names keep their texture and flags in generic mode
    // too.
    if (const auto pair = fceMaterialName(name)) {
      texture_ = pair->first;
      // A malformed name with the "fce_" prefix, such as "fce_t1_f1", is an error even in generic
      // mode and does not fall back to the defaults.
      flags_ = pair->second;
    } else if (!genericMaterials_ || name.starts_with("fce_")) {
      return common::failf("unknown material {}; retain fce_tXXXXXXXX_fXXXXXXXX names",
                           common::quote(name));
    } else {
      // Both values are reset, or the faces would inherit those of an earlier FCE material.
      texture_ = 0;
      flags_ = 1;
    }
    materialSeen_ = true;
    return {};
  }

  template <std::size_t N>
  common::Result<std::array<double, N>> coordinates(const Fields& fields) {
    // The count must match exactly, so a vertex with a fourth value, "v 1 2 3 1", is refused.
    if (fields.count != N + 1) {
      return common::failf("{} needs {} coordinates", fields.field[0], N);
    }
    std::array<double, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
      auto value = coordinate(fields.field[i + 1]);
      if (!value) return std::unexpected(value.error());
      values[i] = *value;
    }
    return values;
  }

  common::Status vertex(const Fields& fields) {
    auto values = coordinates<3>(fields);
    if (!values) return std::unexpected(values.error());
    // The size before the push is the index of the new vertex, so this must come first. Vertices
    // ahead of the first object are declared to none.
    if (!document_.objects.empty()) document_.objects.declare(document_.vertices.size());
    document_.vertices.push_back(*values);
    // Kept in step with vertices, one flag for each; corner() sets it, and a mesh uses it to find
    // declared vertices that no face refers to.
    document_.referenced.push_back(false);
    return {};
  }

  common::Status uv(const Fields& fields) {
    auto values = coordinates<2>(fields);
    if (!values) return std::unexpected(values.error());
    // V is flipped: "vt 0.25 0.75" is stored as 0.25, 0.25. The subtraction is done in double
    // before narrowing.
    document_.uvs.push_back(
        {static_cast<float>((*values)[0]), static_cast<float>(1.0 - (*values)[1])});
    return {};
  }

  common::Status normal(const Fields& fields) {
    auto values = coordinates<3>(fields);
    if (!values) return std::unexpected(values.error());
    document_.normals.push_back(fceVec{static_cast<float>((*values)[0]),
                                       static_cast<float>((*values)[1]),
                                       static_cast<float>((*values)[2])});
    return {};
  }

  common::Status face(const Fields& fields) {
    if (document_.objects.empty()) return common::fail("face outside a named FCE object");
    if (!materialSeen_)
      return common::fail("face has no FCE material; export materials from Blender");
    if (fields.count != 4) {
      return common::fail("FCE requires triangles; triangulate faces before exporting");
    }
    // The face copies the current material, so a later usemtl does not alter it.
    objFace face{.texture = texture_, .flags = flags_};
    for (std::size_t i = 0; i < 3; ++i) {
      auto read = corner(fields.field[i + 1]);
      if (!read) return std::unexpected(read.error());
      face.corners[i] = *read;
    }
    document_.objects.addFace(face);
    return {};
  }

  // Accepts "5/2", "5/2/" and "5/2/7": vertex, UV and an optional normal.
  common::Result<objCorner> corner(std::string_view text) {
    std::array<std::string_view, 3> pieces{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = text.find('/', start);
      // A fourth piece is caught here: "1/2/3/4" fills three slots and comes round again with
      // count at 3.
      if (count == 3) return common::failf("invalid face corner {}", common::quote(text));
      // At the last piece slash is npos, and substr clamps the oversized length to the rest of the
      // text.
      pieces[count++] = text.substr(start, slash - start);
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    objCorner corner;
    // Only vertices already read count, so a face cannot refer to one defined further down.
    auto v = objIndex(pieces[0], document_.vertices.size());
    if (!v) return std::unexpected(v.error());
    corner.v = static_cast<std::uint32_t>(*v);
    document_.referenced[*v] = true;
    if (count < 2 || pieces[1].empty()) {
      return common::fail("missing UV coordinates; export UVs from Blender");
    }
    auto vt = objIndex(pieces[1], document_.uvs.size());
    if (!vt) return std::unexpected(vt.error());
    corner.vt = static_cast<std::uint32_t>(*vt);
    // Without a normal, vn keeps its initial value; objDocument::mesh computes a normal from the
    // faces where vn is negative.
    if (count == 3 && !pieces[2].empty()) {
      auto vn = objIndex(pieces[2], document_.normals.size());
      if (!vn) return std::unexpected(vn.error());
      corner.vn = static_cast<std::int32_t>(*vn);
    }
    return corner;
  }

  bool genericMaterials_;
  bool materialSeen_;
  std::uint32_t texture_ = 0;
  std::uint32_t flags_ = 1;
  objDocument document_;
};

}  // namespace

// Turns a one-based OBJ index, or a negative one counting back from the end, into a zero-based
// one. With 8 entries "3" gives 2, "-1" gives 7 and "-8" gives 0; "0", "9" and "-9" are errors.
common::Result<std::size_t> objIndex(std::string_view text, std::size_t count) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (digits.empty() || digits[0] == '+' || error != std::errc() ||
      end != digits.data() + digits.size() || n == 0) {
    return common::failf("invalid OBJ index {}", common::quote(text));
  }
  const auto size = static_cast<std::int64_t>(count);
  // Reaching back past the start yields -1, which the range test below refuses.
  const std::int64_t index = n > 0 ? n - 1 : (n < -size ? -1 : size + n);
  if (index < 0 || index >= size) {
    return common::failf("OBJ index {} outside table of {} entries", common::quote(text), count);
  }
  return static_cast<std::size_t>(index);
}

common::Result<objDocument> parseOBJMaterials(common::ByteSpan data, bool genericMaterials) {
  const std::string_view text = common::asText(data);
  // Counting takes a full pass over the text before the first line is parsed, since the reader
  // reserves its lists on construction.
  Reader reader(genericMaterials, countStatements(data));
  // The text read is given back as the document grows.
  textRelease release(data);
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Only the text before the current line is given up; the line itself is still to be read.
    release.readTo(at);
    const char* newline =
        static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
    const std::size_t end =
        newline == nullptr ? text.size() : static_cast<std::size_t>(newline - text.data());
    // Blank and comment lines count too, so the number in an error matches the one an editor
    // shows.
    ++number;
    // The line reader's own limit, reported without a line number.
    if (end - at + 1 > kOBJMaxLine)
      return common::failf("OBJ line longer than {} bytes", kOBJMaxLine);
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto read = reader.line(line); !read) {
      return common::failf("line {}: {}", number, read.error().message);
    }
    at = end + 1;
  }
  // Marks the tail as read, so that the destructor of release gives back what is left below a full
  // run.
  release.readTo(text.size());
  return reader.take();
}

common::Result<objDocument> parseOBJ(common::ByteSpan data) {
  // Strict mode: a face needs a preceding usemtl with an encoded FCE name.
  return parseOBJMaterials(data, false);
}

}  // namespace resources
