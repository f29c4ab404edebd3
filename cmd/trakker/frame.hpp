#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace trakker {

// Dispatches one command line (without the program name).
common::Status run(const std::vector<std::string>& args);
void usage(std::FILE* output);
void PrintVersion(std::FILE* output, std::string_view program);

}  // namespace trakker
