#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/bytes.hpp"

// Each fuzz/<name>_fuzz.cpp defines fuzzOne: it hands the input to one parser
// and aborts when a property that must hold for every input fails. The
// libFuzzer build calls it from LLVMFuzzerTestOneInput (libfuzzer_entry.cpp),
// the test build replays saved inputs through it (replay_main.cpp).
void fuzzOne(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Aborts, naming the property, when it does not hold.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", property);
  std::abort();
}

inline common::ByteSpan bytes(const std::uint8_t* data, std::size_t size) {
  return {data, size};
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return common::asText(bytes(data, size));
}

}  // namespace fuzz
