#pragma once

#include <string>
#include <vector>

#include "common/error.hpp"

namespace trakker {

using Words = std::vector<std::string>;

// Each command takes the words behind its command words.
common::Status serialsCommand(const Words& args);
common::Status studioCommand(const Words& args);

common::Status vivList(const Words& args);
common::Status vivRead(const Words& args);
common::Status vivReplace(const Words& args);
common::Status vivAdd(const Words& args);
common::Status vivRemove(const Words& args);

}  // namespace trakker
