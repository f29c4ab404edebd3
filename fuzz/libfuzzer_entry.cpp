/*
 * Passes libFuzzer's input straight to fuzzOne, whose failed properties abort instead of
 * returning.
 */
#include "fuzz/fuzz_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzOne(data, size);
  return 0;
}
