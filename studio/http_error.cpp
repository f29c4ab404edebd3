#include "studio/http_error.hpp"

#include <nlohmann/json.hpp>

namespace studio {

std::unexpected<HttpError> httpErrorBody(int status, std::string body) {
  const auto document = nlohmann::json::parse(body, nullptr, false);
  std::string message = "failed";
  if (document.is_object() && document.contains("error") && document["error"].is_string()) {
    message = document["error"].get<std::string>();
  }
  return std::unexpected(HttpError{status, std::move(message), std::move(body)});
}

}  // namespace studio
