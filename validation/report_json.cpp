/*
 * Writes a report as one JSON object with fixed keys, the issues nested as an array in the order
 * they were added.
 */
#include "common/json_writer.hpp"
#include "validation/car.hpp"

namespace validation {

std::string reportJSON(const Report& report) {
  common::JsonWriter json;
  json.beginObject();
  json.key("profile");
  json.string(report.Profile);
  json.key("valid");
  json.boolean(report.Valid);
  json.key("checked");
  json.number(report.Checked);
  json.key("issues");
  // A report without issues still gets an empty array, so the key is present either way.
  json.beginArray();
  for (const Issue& issue : report.Issues) {
    json.beginObject();
    json.key("entry");
    json.string(issue.Entry);
    json.key("severity");
    json.string(issue.Severity);
    json.key("message");
    json.string(issue.Message);
    json.endObject();
  }
  json.endArray();
  json.endObject();
  return json.finish();
}

}  // namespace validation
