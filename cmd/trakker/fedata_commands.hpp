#pragma once

#include "cmd/trakker/commands.hpp"

namespace trakker {

// The JSON exchange of fedata fields.
common::Status fedataExport(const Words& args);
common::Status fedataImport(const Words& args);

}  // namespace trakker
