// The manifest ".zelkresource.json": written with the fields in record order
// and optional members left out, read with keys in any order and letter case.
#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "common/json_writer.hpp"
#include "common/utf8.hpp"
#include "resources/project.hpp"

namespace resources {

namespace {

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
  if (f.Divisor != 0) {
    writer.key("divisor");
    writer.number(f.Divisor);
  }
  writer.endObject();
}

using Json = nlohmann::json;

// The member of an object whose key equals name without regard to case; the
// last one when several do.
const Json* member(const Json& object, std::string_view name) {
  const Json* found = nullptr;
  for (const auto& [key, value] : object.items()) {
    if (common::equalFold(key, name)) found = &value;
  }
  return found;
}

common::Result<std::int64_t> integerMember(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return 0;
  if (value->is_number_integer() && value->is_number_unsigned()) {
    if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return common::failf("{} is out of range", name);
    }
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return common::failf("{} must be an integer", name);
}

common::Result<std::string> textMember(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return std::string();
  if (!value->is_string()) return common::failf("{} must be a string", name);
  return value->get<std::string>();
}

common::Result<bool> booleanMember(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return false;
  if (!value->is_boolean()) return common::failf("{} must be true or false", name);
  return value->get<bool>();
}

common::Result<common::ByteVector> bytesMember(const Json& object, std::string_view name) {
  auto text = textMember(object, name);
  if (!text) return std::unexpected(text.error());
  auto bytes = common::decodeBase64(*text);
  if (!bytes) return std::unexpected(common::wrap(name, bytes.error()));
  return bytes;
}

// Collects the first error of a series of reads.
class Reader {
 public:
  template <typename T>
  void read(T& field, common::Result<T> value) {
    if (!value) {
      if (!error_) error_ = value.error();
      return;
    }
    field = std::move(*value);
  }
  const std::optional<common::Error>& error() const { return error_; }

 private:
  std::optional<common::Error> error_;
};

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
  if (const Json* audio = member(object, "audio"); audio != nullptr && !audio->is_null()) {
    if (!audio->is_object()) return common::fail("audio must be an object");
    pcm format;
    reader.read(format.Channels, integerMember(*audio, "channels"));
    reader.read(format.Bits, integerMember(*audio, "bits"));
    reader.read(format.Rate, integerMember(*audio, "sample_rate"));
    s.Audio = format;
  }
  if (reader.error()) return std::unexpected(*reader.error());
  return s;
}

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

template <typename T, typename ReadOne>
common::Result<std::vector<T>> listMember(const Json& object, std::string_view name,
                                          ReadOne readOne) {
  const Json* list = member(object, name);
  std::vector<T> items;
  if (list == nullptr || list->is_null()) return items;
  if (!list->is_array()) return common::failf("{} must be an array", name);
  for (const Json& element : *list) {
    auto item = readOne(element);
    if (!item) return std::unexpected(common::wrap(name, item.error()));
    items.push_back(std::move(*item));
  }
  return items;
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
  if (manifest.Compressed) {
    writer.key("compressed");
    writer.boolean(true);
  }
  if (!manifest.DecodedSHA.empty()) {
    writer.key("decoded_sha256");
    writer.string(manifest.DecodedSHA);
  }
  writer.endObject();
  return writer.finish();
}

common::Result<project> readManifest(common::ByteSpan json) {
  Json document;
  try {
    document = Json::parse(json.begin(), json.end());
  } catch (const Json::exception& failure) {
    return common::failf("invalid JSON: {}", failure.what());
  }
  if (!document.is_object()) return common::fail("the manifest must be a JSON object");
  project manifest;
  Reader reader;
  reader.read(manifest.Version, integerMember(document, "version"));
  reader.read(manifest.Format, textMember(document, "format"));
  reader.read(manifest.Sections, listMember<section>(document, "sections", readSection));
  reader.read(manifest.Fixups, listMember<fixup>(document, "fixups", readFixup));
  reader.read(manifest.Compressed, booleanMember(document, "compressed"));
  reader.read(manifest.DecodedSHA, textMember(document, "decoded_sha256"));
  if (reader.error()) return std::unexpected(*reader.error());
  return manifest;
}

}  // namespace resources
