#pragma once

// A texture container compressed by the project's own encoder of a header type.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "resources/project/compression.hpp"

namespace testing_support {

inline std::string compressed(const std::string& container, std::uint16_t type) {
  const std::string header = {static_cast<char>(type >> 8), static_cast<char>(type)};
  const resources::compressionKind* kind =
      resources::compressionOf(common::asBytes(std::string_view(header)));
  const auto stream = kind->encode(common::asBytes(std::string_view(container)), type);
  return std::string(common::asText(*stream));
}

}  // namespace testing_support
