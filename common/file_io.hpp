#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace common {

// The system's text for an errno value, in the lower-case form used in messages
// ("no such file or directory").
std::string systemErrorText(int error);
// "op path: reason" for a failed file-system call.
Error pathError(std::string_view op, std::string_view path, int error);

Result<ByteVector> readFile(const std::string& path);
Result<ByteVector> readAll(std::FILE* stream);
Status writeAll(std::FILE* stream, ByteSpan bytes);

}  // namespace common
