// The part metadata of a model: read from a model, checked against the donor
// model of a project, and written back into a header.
#include "resources/models/fce_metadata.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "common/byte_reader.hpp"
#include "common/utf8.hpp"

namespace resources {

namespace {

// Moves a model's part, dummy, colour and size data between the binary header and an editable
// structure. metadataFromFCE builds that structure from a model, fceMetadata::parts checks an
// edited one against the donor and pairs its entries with donor parts, and writeHeader stores it
// over a copy of the donor's header. writeHeader repeats none of the checks on counts, names or
// numbers, so parts must have succeeded first. The donor's old counts stay in use while writing,
// to clear the slots that the new lists no longer fill.
constexpr std::size_t kObjectNameBytes = 48;

bool objectNameCharacter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// "part_%03d_" and the part name without trailing blanks, every character
// other than a letter, digit, "-" or "_" replaced by "_", at most 48 bytes.
std::string objectName(std::size_t index, std::string_view partName) {
  // For a name that is all blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, which
  // leaves an empty name.
  partName = partName.substr(0, partName.find_last_not_of(' ') + 1);
  std::string mapped;
  for (std::size_t position = 0; position < partName.size();) {
    const common::Rune rune = common::decodeRune(partName, position);
    // A decoded character of several bytes yields a single underscore, as position then skips its
    // full size. Part 3 named "front wheel " becomes "part_003_front_wheel".
    mapped += rune.valid && objectNameCharacter(rune.value) ? static_cast<char>(rune.value) : '_';
    position += rune.size;
  }
  // The text is pure ASCII by now, so the cut can't split a character.
  mapped.resize(std::min(mapped.size(), kObjectNameBytes));
  return fmt::format("part_{:03d}_{}", index, mapped);
}

// One word that an OBJ "o" statement can carry: no white space, no comment
// sign, no NUL.
bool singleToken(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t position = 0; position < name.size();) {
    const common::Rune rune = common::decodeRune(name, position);
    // Bytes that don't decode are let through; only decoded characters can disqualify a name.
    if (rune.valid && (common::isSpace(rune.value) || rune.value == '#' || rune.value == 0)) {
      return false;
    }
    position += rune.size;
  }
  return true;
}

fceColor colorEntry(common::ByteSpan data, std::size_t offset) {
  common::ByteReader reader = common::ByteReader(data).from(offset);
  fceColor color{};
  for (std::uint8_t& component : color) component = reader.u8().value_or(0);
  return color;
}

void writeColorEntry(std::span<std::uint8_t> data, std::size_t offset, const fceColor& color) {
  std::ranges::copy(color, data.begin() + static_cast<std::ptrdiff_t>(offset));
}

void zero(std::span<std::uint8_t> data, std::size_t offset, std::size_t size) {
  std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(offset), size, std::uint8_t{0});
}

// The largest absolute model coordinate per axis, rounded to 32 bits.
void widenHalfSize(fceVec& half, const fcePositions& positions, fceVec origin) {
  const auto widen = [](float& current, float local, float pivot) {
    // The sum is taken in double and narrowed once. A local 1.5 with a pivot of -2 gives 0.5, not
    // 1.5, because the extent is measured from the model's origin. A NaN fails the comparison
    // below and leaves the current value.
    const auto x = static_cast<float>(std::fabs(double{local} + double{pivot}));
    if (x > current) current = x;
  };
  for (const fceVec& v : positions) {
    widen(half.x, v.x, origin.x);
    widen(half.y, v.y, origin.y);
    widen(half.z, v.z, origin.z);
  }
}

}  // namespace

std::vector<fcePart> fceParts(common::ByteSpan data) {
  // Never more parts than the header holds, whatever its count says.
  const auto count = std::min<std::size_t>(fceU32(data, kFCEPartCount), kFCEMaxParts);
  std::vector<fcePart> parts;
  parts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    fcePart part;
    // The index in the prefix keeps the object names distinct even when two donor parts share a
    // name or have none, so they meet the uniqueness rule of fceMetadata::parts.
    part.name = objectName(i, fceName(data, kFCEPartNames + kFCENameSize * i));
    part.origin = fceVector(data, kFCEPartOrigins + kFCEVectorSize * i);
    // The donor's pivot is kept apart because fceMetadata::parts later replaces origin with the
    // edited one.
    part.sourceOrigin = part.origin;
    part.firstV = fceU32(data, kFCEPartFirstVertex + 4 * i);
    part.numV = fceU32(data, kFCEPartVertexCount + 4 * i);
    part.firstT = fceU32(data, kFCEPartFirstTriangle + 4 * i);
    part.numT = fceU32(data, kFCEPartTriangleCount + 4 * i);
    part.allowMissing = part.numV == 0 && part.numT == 0;
    parts.push_back(std::move(part));
  }
  return parts;
}

fceMetadata metadataFromFCE(common::ByteSpan data) {
  fceMetadata metadata;
  metadata.HalfSize = fceVector(data, kFCEHalfSize);
  metadata.TexturePages = fceU32(data, kFCETexturePages);
  std::vector<fcePartMetadata> parts;
  std::size_t index = 0;
  for (const fcePart& part : fceParts(data)) {
    // Object takes the generated name while Name takes the header's own text, so blanks and other
    // characters lost in the mapping survive here. SourcePart points each entry at its own donor
    // part.
    parts.push_back({.Object = part.name,
                     .Name = fceName(data, kFCEPartNames + kFCENameSize * index),
                     .Origin = part.origin,
                     .SourcePart = static_cast<std::int64_t>(index)});
    ++index;
  }
  metadata.Parts = std::move(parts);
  std::vector<fceDummyMetadata> dummies;
  const auto dummyCount = std::min<std::size_t>(fceU32(data, kFCEDummyCount), kFCEMaxDummies);
  for (std::size_t i = 0; i < dummyCount; ++i) {
    dummies.push_back({.Name = fceName(data, kFCEDummyNames + kFCENameSize * i),
                       .Position = fceVector(data, kFCEDummyPositions + kFCEVectorSize * i)});
  }
  metadata.Dummies = std::move(dummies);
  std::vector<fceColorMetadata> colors;
  const auto colorCount = std::min<std::size_t>(fceU32(data, kFCEColorCount), kFCEMaxColors);
  for (std::size_t i = 0; i < colorCount; ++i) {
    colors.push_back({.Primary = colorEntry(data, kFCEPrimaryColors + 4 * i),
                      .Interior = colorEntry(data, kFCEInteriorColors + 4 * i),
                      .Secondary = colorEntry(data, kFCESecondaryColors + 4 * i),
                      .Driver = colorEntry(data, kFCEDriverColors + 4 * i)});
  }
  // The list is set even when the model has no colours. To writeHeader an empty list means a count
  // of zero, whereas an absent one means that the donor's colours stay.
  metadata.Colors = std::move(colors);
  return metadata;
}

common::Result<std::vector<fcePart>> fceMetadata::parts(common::ByteSpan original) const {
  static const std::vector<fcePartMetadata> kNoParts;
  static const std::vector<fceDummyMetadata> kNoDummies;
  const std::vector<fcePartMetadata>& partList = Parts ? *Parts : kNoParts;
  const std::vector<fceDummyMetadata>& dummyList = Dummies ? *Dummies : kNoDummies;
  // These limits are the sizes of the header's fixed tables. writeHeader computes slot offsets
  // straight from the list index, so a longer list would run into the fields that follow.
  if (partList.size() > kFCEMaxParts || dummyList.size() > kFCEMaxDummies ||
      (Colors && Colors->size() > kFCEMaxColors)) {
    return common::fail("FCE supports at most 64 parts, 16 dummies and 16 colors");
  }
  // writeHeader narrows the count to 32 bits; without this check 4294967296 would be stored as 0.
  if (TexturePages < 0 || TexturePages > std::int64_t{UINT32_MAX}) {
    return common::fail("invalid texture_pages");
  }
  if (HalfSize && !finiteFCEVec(*HalfSize)) return common::fail("half_size must be finite");

  const std::vector<fcePart> donorParts = fceParts(original);
  std::vector<fcePart> result;
  std::set<std::string, std::less<>> objects;
  for (std::size_t i = 0; i < partList.size(); ++i) {
    const fcePartMetadata& part = partList[i];
    if (!validFCEName(part.Name)) {
      return common::failf("part {} name must be at most 63 printable ASCII bytes", i);
    }
    // The name enters the set only after it proves to be a single token, and insert reports a
    // duplicate through its second member.
    if (!singleToken(part.Object) || !objects.insert(part.Object).second) {
      return common::failf("part {} needs a unique, single-token object name", i);
    }
    if (!finiteFCEVec(part.Origin)) return common::failf("part {} origin must be finite", i);
    fcePart described;
    if (part.SourcePart) {
      const std::int64_t source = *part.SourcePart;
      // The index is compared as a signed number, so a negative one is refused before the cast to
      // size_t. Two entries may continue the same donor part, since only object names have to be
      // unique.
      if (source < 0 || source >= static_cast<std::int64_t>(donorParts.size())) {
        return common::failf("part {} source_part {} outside original.fce", i, source);
      }
      described = donorParts[static_cast<std::size_t>(source)];
    }
    // Only the name and pivot are replaced. The source origin, the vertex and triangle ranges and
    // allowMissing remain the donor's, or zero and false for a new part.
    described.name = part.Object;
    described.origin = part.Origin;
    result.push_back(std::move(described));
  }
  for (std::size_t j = 0; j < dummyList.size(); ++j) {
    if (!validFCEName(dummyList[j].Name) || !finiteFCEVec(dummyList[j].Position)) {
      return common::failf("invalid dummy {} name/position", j);
    }
  }
  return result;
}

void writeFCEName(std::span<std::uint8_t> data, std::size_t offset, std::string_view name) {
  // Rewriting an equal name would wipe any bytes that the donor holds behind the NUL, so an
  // unedited name keeps its field byte for byte.
  if (fceName(data, offset) == name) return;
  // Clearing comes first so that no tail of a longer old name remains: "ab" copied over "wxyz"
  // would otherwise read back as "abyz".
  zero(data, offset, kFCENameSize);
  std::ranges::copy(name.substr(0, kFCENameSize),
                    data.begin() + static_cast<std::ptrdiff_t>(offset));
}

void fceMetadata::writeHeader(std::span<std::uint8_t> header,
                              const std::vector<fcePositions>& meshes,
                              const std::vector<fcePositions>& damage) const {
  static const std::vector<fcePartMetadata> kNoParts;
  static const std::vector<fceDummyMetadata> kNoDummies;
  const std::vector<fcePartMetadata>& partList = Parts ? *Parts : kNoParts;
  const std::vector<fceDummyMetadata>& dummyList = Dummies ? *Dummies : kNoDummies;
  // Both counts must be read before the lines below overwrite them, because they bound the loops
  // that clear surplus slots. They are used without a clamp, so the header must come from a donor
  // whose counts fit its tables.
  const std::uint32_t donorParts = fceU32(header, kFCEPartCount);
  const std::uint32_t donorDummies = fceU32(header, kFCEDummyCount);

  fcePut(header, kFCEPartCount, static_cast<std::uint32_t>(partList.size()));
  fcePut(header, kFCEDummyCount, static_cast<std::uint32_t>(dummyList.size()));
  fcePut(header, kFCETexturePages, static_cast<std::uint32_t>(TexturePages));

  if (Colors) {
    const std::uint32_t donorColors = fceU32(header, kFCEColorCount);
    fcePut(header, kFCEColorCount, static_cast<std::uint32_t>(Colors->size()));
    // The larger count makes one loop both write the new sets and blank the leftovers. With 2 new
    // sets over 5 old ones, entries 2 to 4 become zero.
    for (std::size_t i = 0; i < std::max<std::size_t>(Colors->size(), donorColors); ++i) {
      const fceColorMetadata color = i < Colors->size() ? (*Colors)[i] : fceColorMetadata{};
      writeColorEntry(header, kFCEPrimaryColors + 4 * i, color.Primary);
      writeColorEntry(header, kFCEInteriorColors + 4 * i, color.Interior);
      writeColorEntry(header, kFCESecondaryColors + 4 * i, color.Secondary);
      writeColorEntry(header, kFCEDriverColors + 4 * i, color.Driver);
    }
  }

  for (std::size_t i = 0; i < partList.size(); ++i) {
    writeFCEName(header, kFCEPartNames + kFCENameSize * i, partList[i].Name);
    fceWriteVector(header, kFCEPartOrigins + kFCEVectorSize * i, partList[i].Origin);
  }
  // A donor of 5 parts reduced to 3 has slots 3 and 4 cleared. The vertex and triangle words of
  // the slots still in use are not set here.
  for (std::size_t i = partList.size(); i < donorParts; ++i) {
    zero(header, kFCEPartNames + kFCENameSize * i, kFCENameSize);
    zero(header, kFCEPartOrigins + kFCEVectorSize * i, kFCEVectorSize);
    for (const std::size_t words :
         {kFCEPartFirstVertex, kFCEPartVertexCount, kFCEPartFirstTriangle, kFCEPartTriangleCount}) {
      zero(header, words + 4 * i, 4);
    }
  }

  for (std::size_t i = 0; i < dummyList.size(); ++i) {
    writeFCEName(header, kFCEDummyNames + kFCENameSize * i, dummyList[i].Name);
    fceWriteVector(header, kFCEDummyPositions + kFCEVectorSize * i, dummyList[i].Position);
  }
  for (std::size_t i = dummyList.size(); i < donorDummies; ++i) {
    zero(header, kFCEDummyNames + kFCENameSize * i, kFCENameSize);
    zero(header, kFCEDummyPositions + kFCEVectorSize * i, kFCEVectorSize);
  }

  fceVec half;
  // A given half size is stored as it stands, even if the geometry is larger.
  if (HalfSize) {
    half = *HalfSize;
  } else {
    for (std::size_t i = 0; i < partList.size(); ++i) {
      // Entry i of meshes must belong to entry i of Parts, since its positions are relative to
      // that part's pivot. Damaged positions widen the same box, and an empty damage list adds
      // nothing.
      if (i < meshes.size()) widenHalfSize(half, meshes[i], partList[i].Origin);
      if (i < damage.size()) widenHalfSize(half, damage[i], partList[i].Origin);
    }
  }
  fceWriteVector(header, kFCEHalfSize, half);
}

}  // namespace resources
