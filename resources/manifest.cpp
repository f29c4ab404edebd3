// The manifest ".zelkresource.json": written with the fields in record order
// and optional members left out, read with keys in any order and letter case.

#include "common/json_members.hpp"
#include "common/json_writer.hpp"
#include "common/utf8.hpp"
#include "resources/project.hpp"

namespace resources {

namespace {

// The four plain members are written even when zero or empty; header, footer and audio appear only
// when they hold something. An image block whose pixels reach its end, for example, has an empty
// Footer and so no "footer" key.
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

// A divisor of 0 stands for none and is left out. The first directory entry of an SHPI container,
// for instance, gives position 16 + 0 + 4 = 20, width 4 and endian "little", followed by its
// target.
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
  if (f.Divisor != 0) {
    writer.key("divisor");
    writer.number(f.Divisor);
  }
  writer.endObject();
}

using common::json::booleanMember;
using common::json::bytesMember;
using common::json::integerMember;
using common::json::Json;
using common::json::listMember;
using common::json::member;
using common::json::Reader;
using common::json::textMember;

// Serves listMember as the reader of one element of "sections". Failures of the single members
// gather in reader and are looked at once, after the last read, so a section is returned only when
// every read went through.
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
  // An explicit null counts like a missing member and leaves Audio unset; any other value that is
  // not an object is refused at once.
  if (const Json* audio = member(object, "audio"); audio != nullptr && !audio->is_null()) {
    if (!audio->is_object()) return common::fail("audio must be an object");
    pcm format;
    reader.read(format.Channels, integerMember(*audio, "channels"));
    reader.read(format.Bits, integerMember(*audio, "bits"));
    reader.read(format.Rate, integerMember(*audio, "sample_rate"));
    // Set even if one of the three reads failed; the error check below then discards the whole
    // section. The same reader serves the nested object, so that one check covers it too.
    s.Audio = format;
  }
  if (reader.error()) return std::unexpected(*reader.error());
  return s;
}

// Works like readSection, for the elements of "fixups". The endian text and the width are taken as
// they stand, without a check of their values here.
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

// Version and format are always present; every other member depends on its content. The order of
// the calls is the order of the keys in the text, so moving a block changes the output of every
// manifest that has that member.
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
  // Written only when true, so an absent key is how false is stored.
  if (manifest.Compressed) {
    writer.key("compressed");
    writer.boolean(true);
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

// Takes the keys that writeSection, writeFixup and manifestJSON write. Text that does not parse
// and a top level that is not an object end the read at once; member failures are reported after
// all members have been read. The version number and format name are passed on without being
// compared with known ones.
common::Result<project> readManifest(common::ByteSpan json) {
  auto parsed = common::json::parse(json);
  if (!parsed) return std::unexpected(parsed.error());
  // Refers into parsed, which therefore has to outlive every use of document.
  const Json& document = *parsed;
  if (!document.is_object()) return common::fail("the manifest must be a JSON object");
  project manifest;
  Reader reader;
  reader.read(manifest.Version, integerMember(document, "version"));
  reader.read(manifest.Format, textMember(document, "format"));
  reader.read(manifest.Sections, listMember<section>(document, "sections", readSection));
  reader.read(manifest.Fixups, listMember<fixup>(document, "fixups", readFixup));
  reader.read(manifest.Compressed, booleanMember(document, "compressed"));
  reader.read(manifest.DecodedSHA, textMember(document, "decoded_sha256"));
  // The model metadata is read again from the text, with its floats read as
  // 32-bit floats.
  if (const Json* fce = member(document, "fce"); fce != nullptr && !fce->is_null()) {
    // Hands over the whole manifest text rather than the member found above, which only tells
    // whether there is metadata to read. The bytes behind json must thus still be valid here,
    // after the first parse.
    reader.read(manifest.FCE, readFCEMetadataMember(json));
  }
  // No partly filled manifest leaves the function: one failed member, the metadata included, turns
  // the whole result into an error.
  if (reader.error()) return std::unexpected(*reader.error());
  return manifest;
}

}  // namespace resources
