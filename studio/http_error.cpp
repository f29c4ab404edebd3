/*
 * Builds failures that carry a ready JSON body, and writes a failure into a response either as
 * that body or as one made from its message.
 */
#include "studio/http_error.hpp"

#include <nlohmann/json.hpp>

#include "common/json_writer.hpp"

namespace studio {

std::unexpected<HttpError> httpErrorBody(int status, std::string body) {
  // A body that is no object, or has no text in "error", is still kept whole; just the message
  // falls back to "failed".
  const auto document = nlohmann::json::parse(body, nullptr, false);
  std::string message = "failed";
  if (document.is_object() && document.contains("error") && document["error"].is_string()) {
    message = document["error"].get<std::string>();
  }
  return std::unexpected(HttpError{status, std::move(message), std::move(body)});
}

void sendError(Response& response, const HttpError& error, std::string_view field) {
  constexpr std::string_view kJSON = "application/json";
  response.status = error.status;
  // A ready body goes out unchanged, so field is not added to it.
  if (!error.body.empty()) return response.setContent(error.body, kJSON);
  common::JsonWriter body;
  body.beginObject();
  body.member("error", error.message);
  if (!field.empty()) body.member("field", field);
  body.endObject();
  response.setContent(body.finish(), kJSON);
}

}  // namespace studio
