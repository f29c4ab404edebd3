#pragma once

#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace common {

// Standard Base64 with "=" fill, the form of byte strings in JSON.
std::string base64(ByteSpan bytes);
// Reads only that form: the standard alphabet, length a multiple of four, "="
// fill at the end only, and no bits set in the fill of the last character.
Result<ByteVector> decodeBase64(std::string_view text);

}  // namespace common
