#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "studio/http_message.hpp"

namespace studio {

// A failure as the browser is told of it: the status and the tool's own message.
struct HttpError {
  int status = 500;
  std::string message;
  // A whole JSON body with "error" and what else the page needs to answer it,
  // sent instead of {"error": message} when not empty.
  std::string body = {};
};

template <typename T>
using Reply = std::expected<T, HttpError>;

inline std::unexpected<HttpError> httpError(int status, std::string message) {
  return std::unexpected(HttpError{status, std::move(message)});
}

// The error of a whole JSON body, whose "error" member is its message.
std::unexpected<HttpError> httpErrorBody(int status, std::string body);

// The error as the response: its whole body, or {"error": message} with the
// field it concerns when one is named.
void sendError(Response& response, const HttpError& error, std::string_view field = {});

}  // namespace studio
