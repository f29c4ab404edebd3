#pragma once

#include <expected>
#include <string>

namespace studio {

// A failure as the browser is told of it: the status and the tool's own message.
struct HttpError {
  int status = 500;
  std::string message;
};

template <typename T>
using Reply = std::expected<T, HttpError>;

inline std::unexpected<HttpError> httpError(int status, std::string message) {
  return std::unexpected(HttpError{status, std::move(message)});
}

}  // namespace studio
