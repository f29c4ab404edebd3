/*
 * Builds the JSON of one car's page from an archive that the caller has already loaded. The
 * entries, the records and the verdict go into one document in turn; the records are first made as
 * a text of their own, so that a failure among them stays within their part. A car file that
 * cannot be stamped fails the whole page instead.
 */
#include "studio/car_page.hpp"

#include "common/json_writer.hpp"
#include "common/path_text.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"
#include "resources/project/formats.hpp"
#include "studio/fedata_view.hpp"
#include "studio/verdict_worker.hpp"

namespace studio {

namespace {

// The format table's name for the entry, else its extension.
std::string entryFormat(std::string_view name) {
  // Tested ahead of the extension, which for a fedata entry tells its language and not a format.
  if (validation::isFedata(common::toLower(carviv::baseName(name)))) return "fedata";
  const std::string extension = common::fileExtension(name);
  if (extension.empty()) return "";
  if (const resources::Format* format = resources::resourceFormatNamed(extension)) {
    return std::string(format->Name);
  }
  return extension;
}

void writeEntries(common::JsonWriter& writer, const viv::File& archive) {
  writer.beginArray();
  for (const viv::Entry& entry : archive.Entries) {
    writer.beginObject();
    writer.member("name", entry.Name);
    writer.member("size", entry.Data.size());
    writer.member("format", entryFormat(entry.Name));
    writer.endObject();
  }
  writer.endArray();
}

// The records as the form shows them, or {"error"} where they cannot be read.
std::string fedataText(const Car& car, const viv::File& archive) {
  common::JsonWriter writer;
  const auto records = languageRecords(car.path, archive);
  // Reading the records and writing them can each fail, and both failures end in the same error
  // object.
  common::Status written =
      records ? writeFedataJSON(writer, *records) : std::unexpected(records.error());
  if (written) return writer.finish();
  // A fresh writer, since the first may hold half a document by now.
  common::JsonWriter failed;
  failed.beginObject();
  failed.member("error", written.error().message);
  failed.endObject();
  return failed.finish();
}

void writeVerdict(common::JsonWriter& writer, const Verdict& verdict) {
  writer.beginObject();
  writer.member("status", verdict.status);
  writer.key("issues");
  validation::writeIssuesJSON(writer, verdict.issues);
  writer.endObject();
}

}  // namespace

Reply<std::string> carPageJSON(Car& car, const viv::File& archive) {
  // Stamped from the disk here, before any JSON is written, because currentVerdict needs the stamp
  // along with the archive.
  const auto stamp = stampOf(car.path);
  if (!stamp) return httpError(422, stamp.error().message);
  const auto verdict = currentVerdict(car, *stamp, archive);
  common::JsonWriter writer;
  writer.beginObject();
  writer.member("key", car.key);
  writer.member("folder", car.folder);
  writer.member("viv", car.path);
  writer.key("entries");
  writeEntries(writer, archive);
  writer.key("fedata");
  // fedataText returns a finished JSON document, so it goes in as the key's value and not as a
  // quoted string.
  writer.document(fedataText(car, archive));
  writer.key("validation");
  writeVerdict(writer, *verdict);
  writer.endObject();
  return writer.finish();
}

}  // namespace studio
