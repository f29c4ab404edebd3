#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace common {

// One line of text describing what went wrong; layers add context in front of it.
struct Error {
  std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

template <typename... Args>
std::unexpected<Error> failf(fmt::format_string<Args...> format, Args&&... args) {
  return fail(fmt::format(format, std::forward<Args>(args)...));
}

// "context: inner"
inline Error wrap(std::string_view context, const Error& inner) {
  return Error{fmt::format("{}: {}", context, inner.message)};
}

// "context: entry name: inner"
inline Error wrapEntry(std::string_view context, std::string_view entry, const Error& inner) {
  return Error{fmt::format("{}: entry {}: {}", context, entry, inner.message)};
}

}  // namespace common
