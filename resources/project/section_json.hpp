#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_members.hpp"
#include "common/json_writer.hpp"

// The JSON files of the "vec3", "curve" and "triangles" section encodings.
namespace resources {

using sectionJSON = common::json::Json32;
using common::json::describe;
using common::json::float32Value;
using common::json::uint32Value;

// The whole text as one JSON value; malformed text fails with the reader's
// message on one line.
common::Result<sectionJSON> readSectionJSON(common::ByteSpan text);

// A finite float in its shortest form; NaN and the infinities have no JSON
// form and fail.
common::Status writeFloat32(common::JsonWriter& writer, float value);

common::ByteVector finishDocument(common::JsonWriter& writer);

}  // namespace resources
