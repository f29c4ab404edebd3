#pragma once

#include "cmd/trakker/commands.hpp"
#include "common/error.hpp"

namespace trakker {

// fce convert: a model of the previous game into a ZELK model.
common::Status convertFCECommand(const Words& args);

}  // namespace trakker
