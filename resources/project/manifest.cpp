// The manifest ".zelkresource.json": written with the fields in record order
// and optional members left out, read with keys in any order and letter case.
// What the writer writes is also the list of keys a manifest may have.

#include <fmt/format.h>

#include "common/json_members.hpp"
#include "common/json_writer.hpp"
#include "common/quote.hpp"
#include "common/utf8.hpp"
#include "resources/project/project.hpp"

namespace resources {

namespace {

// The key names here must match those readSection looks up. They also become the accepted names
// through everyKey, so a new optional member has to be set there as well, or readManifestChecked
// reports its key as unknown.
void writeSection(common::JsonWriter& writer, const section& s) {
  writer.beginObject();
  writer.key("file");
  writer.string(s.File);
  writer.key("offset");
  writer.number(s.Offset);
  writer.key("size");
  writer.number(s.Size);
  writer.key("encoding");
  writer.string(s.Encoding);
  if (!s.Header.empty()) {
    writer.key("header");
    writer.bytes(s.Header);
  }
  if (!s.Footer.empty()) {
    writer.key("footer");
    writer.bytes(s.Footer);
  }
  if (s.Audio) {
    writer.key("audio");
    writer.beginObject();
    writer.key("channels");
    writer.number(s.Audio->Channels);
    writer.key("bits");
    writer.number(s.Audio->Bits);
    writer.key("sample_rate");
    writer.number(s.Audio->Rate);
    writer.endObject();
  }
  writer.endObject();
}

void writeFixup(common::JsonWriter& writer, const fixup& f) {
  writer.beginObject();
  writer.key("position");
  writer.number(f.Position);
  writer.key("width");
  writer.number(f.Width);
  writer.key("endian");
  writer.string(f.Endian);
  writer.key("target");
  writer.number(f.Target);
  // Zero means that the fixup holds the new offset of the section extracted at Target. Any other
  // divisor makes it hold that section's new size divided by it: a size of 4096 with divisor 2 is
  // stored as 2048.
  if (f.Divisor != 0) {
    writer.key("divisor");
    writer.number(f.Divisor);
  }
  writer.endObject();
}

using common::json::booleanMember;
using common::json::bytesMember;
using common::json::integerMember;
using Json = common::json::Json32;
using common::json::listMember;
using common::json::member;
using common::json::Reader;
using common::json::textMember;

// Values are taken as they stand. It is packSections that refuses a negative size or an offset
// other than the sum of the sizes before it.
common::Result<section> readSection(const Json& object) {
  if (!object.is_object()) return common::fail("a section must be an object");
  section s;
  Reader reader;
  reader.read(s.File, textMember(object, "file"));
  reader.read(s.Offset, integerMember(object, "offset"));
  reader.read(s.Size, integerMember(object, "size"));
  reader.read(s.Encoding, textMember(object, "encoding"));
  reader.read(s.Header, bytesMember(object, "header"));
  reader.read(s.Footer, bytesMember(object, "footer"));
  // An explicit null counts as no audio, while any other value that is not an object is refused.
  if (const Json* audio = member(object, "audio"); audio != nullptr && !audio->is_null()) {
    if (!audio->is_object()) return common::fail("audio must be an object");
    pcm format;
    reader.read(format.Channels, integerMember(*audio, "channels"));
    reader.read(format.Bits, integerMember(*audio, "bits"));
    reader.read(format.Rate, integerMember(*audio, "sample_rate"));
    s.Audio = format;
  }
  // The reader holds on to a failure from the reads above, those of audio included, so this one
  // check covers them and a half-filled section is not returned.
  if (reader.error()) return std::unexpected(*reader.error());
  return s;
}

// Position and Width are checked against the rebuilt bytes by applyFixup, which runs only when
// something moved or changed size. There an Endian other than "big" means lowest byte first.
common::Result<fixup> readFixup(const Json& object) {
  if (!object.is_object()) return common::fail("a fixup must be an object");
  fixup f;
  Reader reader;
  reader.read(f.Position, integerMember(object, "position"));
  reader.read(f.Width, integerMember(object, "width"));
  reader.read(f.Endian, textMember(object, "endian"));
  reader.read(f.Target, integerMember(object, "target"));
  reader.read(f.Divisor, integerMember(object, "divisor"));
  if (reader.error()) return std::unexpected(*reader.error());
  return f;
}

}  // namespace

std::string manifestJSON(const project& manifest) {
  common::JsonWriter writer;
  writer.beginObject();
  writer.key("version");
  writer.number(manifest.Version);
  writer.key("format");
  writer.string(manifest.Format);
  if (!manifest.Sections.empty()) {
    writer.key("sections");
    writer.beginArray();
    for (const section& s : manifest.Sections) writeSection(writer, s);
    writer.endArray();
  }
  if (!manifest.Fixups.empty()) {
    writer.key("fixups");
    writer.beginArray();
    for (const fixup& f : manifest.Fixups) writeFixup(writer, f);
    writer.endArray();
  }
  // The key stands only for true; a project that is not compressed has no such key.
  if (manifest.Compressed) {
    writer.key("compressed");
    writer.boolean(true);
  }
  if (!manifest.Compression.empty()) {
    writer.key("compression");
    writer.string(manifest.Compression);
  }
  if (!manifest.DecodedSHA.empty()) {
    writer.key("decoded_sha256");
    writer.string(manifest.DecodedSHA);
  }
  if (manifest.FCE) {
    writer.key("fce");
    writeFCEMetadata(writer, *manifest.FCE);
  }
  writer.endObject();
  return writer.finish();
}

namespace {

// Keys are looked up by name, so a key that nobody asks for passes unnoticed here; unknownKey is
// what finds it. The version is not judged either: packSections takes 1 and packsAsVersion2 takes
// 2.
common::Result<project> readManifestDocument(const Json& document) {
  if (!document.is_object()) return common::fail("the manifest must be a JSON object");
  project manifest;
  Reader reader;
  reader.read(manifest.Version, integerMember(document, "version"));
  reader.read(manifest.Format, textMember(document, "format"));
  reader.read(manifest.Sections, listMember<section>(document, "sections", readSection));
  reader.read(manifest.Fixups, listMember<fixup>(document, "fixups", readFixup));
  reader.read(manifest.Compressed, booleanMember(document, "compressed"));
  reader.read(manifest.Compression, textMember(document, "compression"));
  reader.read(manifest.DecodedSHA, textMember(document, "decoded_sha256"));
  reader.read(manifest.FCE, readFCEMetadataMember(document));
  if (reader.error()) return std::unexpected(*reader.error());
  return manifest;
}

// The manifest's JSON with every optional member set, so that it holds every
// key that a manifest may have.
const Json& everyKey() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const Json document = [] {
    project full{.DecodedSHA = std::string(64, '0')};
    // Values matter only in getting manifestJSON to write their keys. Without this section the key
    // "sections" would be missing, and each manifest that has sections would be reported for it.
    full.Sections.push_back(
        section{.Header = {0}, .Footer = {0}, .Audio = pcm{.Channels = 1, .Bits = 8, .Rate = 1}});
    // A divisor of 0 would leave out its key.
    full.Fixups.push_back(fixup{.Divisor = 1});
    full.Compressed = true;
    full.Compression = "huffman";
    full.FCE = fceMetadata{.Parts = std::vector{fcePartMetadata{.SourcePart = 0}},
                           .Dummies = std::vector{fceDummyMetadata{}},
                           .HalfSize = fceVec{},
                           .Colors = std::vector{fceColorMetadata{}}};
    return *common::json::parse32(common::asBytes(manifestJSON(full)));
  }();
  return document;
}

// The first key of value that the value at the same place of known lacks; the
// elements of an array stand at the place of known's first element.
std::optional<common::Error> unknownKey(const Json& value, const Json& known) {
  // The search goes down only where both sides are objects or both are arrays, so its depth is
  // bounded by that of known. A null audio matches neither case and passes. The key is reported
  // without its place: "ofset" in the second section gives just that name.
  if (value.is_object() && known.is_object()) {
    for (const auto& [key, inner] : value.items()) {
      // This is the lookup that readSection uses for audio, so both agree on which spellings of a
      // key match.
      const Json* counterpart = member(known, key);
      if (counterpart == nullptr) {
        return common::Error{fmt::format("unknown field {}", common::quote(key))};
      }
      if (auto unknown = unknownKey(inner, *counterpart)) return unknown;
    }
  } else if (value.is_array() && known.is_array() && !known.empty()) {
    for (const Json& element : value) {
      if (auto unknown = unknownKey(element, known.front())) return unknown;
    }
  }
  return std::nullopt;
}

}  // namespace

common::Result<project> readManifest(common::ByteSpan json) {
  const auto document = common::json::parse32(json);
  if (!document) return std::unexpected(document.error());
  return readManifestDocument(*document);
}

// An unknown key does not fail the read; it is handed back beside the manifest for the caller to
// act on.
common::Result<manifestRead> readManifestChecked(common::ByteSpan json) {
  const auto document = common::json::parse32(json);
  if (!document) return std::unexpected(document.error());
  auto manifest = readManifestDocument(*document);
  if (!manifest) return std::unexpected(manifest.error());
  // The comparison needs the parsed document, since the manifest has already lost the keys that
  // were not read.
  return manifestRead{.manifest = std::move(*manifest),
                      .unknownKey = unknownKey(*document, everyKey())};
}

}  // namespace resources
