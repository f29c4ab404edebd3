#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace trakker {

// Dispatches one command line (without the program name).
common::Status run(const std::vector<std::string>& args);
// The help text: its introduction, the commands and the notes on fields.
std::string usageText();
common::Status usage(std::FILE* output);
common::Status PrintVersion(std::FILE* output, std::string_view program);

}  // namespace trakker
