#pragma once

#include "cmd/trakker/commands.hpp"

namespace trakker {

common::Status fedataCreate(const Words& args);
common::Status fedataShow(const Words& args);
common::Status fedataSet(const Words& args);
common::Status fedataFields(const Words& args);
// The JSON exchange of fedata fields.
common::Status fedataExport(const Words& args);
common::Status fedataImport(const Words& args);

}  // namespace trakker
