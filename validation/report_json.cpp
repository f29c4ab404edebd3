/*
 * Turns a report into JSON through a single writer, so the members appear in the order of the
 * calls.
 */
#include "common/json_writer.hpp"
#include "validation/car.hpp"

namespace validation {

void writeIssuesJSON(common::JsonWriter& json, const std::vector<Issue>& issues) {
  json.beginArray();
  for (const Issue& issue : issues) {
    json.beginObject();
    json.member("entry", issue.Entry);
    json.member("severity", issue.Severity);
    json.member("message", issue.Message);
    json.endObject();
  }
  json.endArray();
}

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
  // The array becomes the value of the key just written, so the two calls must stay together;
  // without issues it is empty, not left out.
  writeIssuesJSON(json, report.Issues);
  json.endObject();
  return json.finish();
}

}  // namespace validation
