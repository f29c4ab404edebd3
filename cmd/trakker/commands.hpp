#pragma once

#include <string>
#include <vector>

#include "common/error.hpp"

namespace trakker {

using Words = std::vector<std::string>;

common::Status serialsCommand(const Words& args);
common::Status fedataCommand(const Words& args);
common::Status vivCommand(const Words& args);
common::Status resourceCommand(const std::string& format, const Words& args);

}  // namespace trakker
