#pragma once

#include "common/bytes.hpp"
#include "common/error.hpp"

namespace resources {

// Refuses a key of a model project's manifest that no member of the manifest,
// its sections, fixups or model metadata has ("unknown field %q").
common::Status checkFCEManifestKeys(common::ByteSpan json);

}  // namespace resources
