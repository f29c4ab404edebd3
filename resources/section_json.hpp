#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "common/json_writer.hpp"

// The JSON files of the "vec3", "curve" and "triangles" section encodings.
namespace resources {

// Members stay in document order, so that of two keys that differ only in
// letter case the later one counts. Fractional numbers are read straight into
// 32-bit floats: the reader itself refuses a number beyond their range instead
// of rounding twice through double.
using sectionJSON = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                         std::int64_t, std::uint64_t, float>;

// The whole text as one JSON value; malformed text fails with the reader's
// message on one line.
common::Result<sectionJSON> readSectionJSON(common::ByteSpan text);

// What a value is, for messages: "a string", "null", "an integer" with its
// value, and so on.
std::string describe(const sectionJSON& value);

// A number of any form as the nearest 32-bit float; anything else fails.
common::Result<float> float32Value(const sectionJSON& value);
// An integer in 0 to 4294967295; anything else fails.
common::Result<std::uint32_t> uint32Value(const sectionJSON& value);

// A finite float in its shortest form; NaN and the infinities have no JSON
// form and fail.
common::Status writeFloat32(common::JsonWriter& writer, float value);

common::ByteVector finishDocument(common::JsonWriter& writer);

}  // namespace resources
