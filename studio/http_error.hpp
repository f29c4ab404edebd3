#pragma once

#include <expected>
#include <string>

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

}  // namespace studio
