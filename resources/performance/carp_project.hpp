#pragma once

#include <cstdint>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/project.hpp"

// The project of a car's performance data: the text itself, as carp.txt
// beside the manifest, edited in a text editor as the game's own file always
// was. Text rather than JSON, because the text already is the modder's form
// and keeps every byte (label spellings, number spellings, line ends) by
// being the file, where JSON would have to record each of them beside it.
namespace resources {

inline constexpr std::string_view kCarpProjectText = "carp.txt";

common::Result<extractedFiles> extractCarp(const common::SharedBytes& data);
// The text as it stands, once it reads; what the game cannot use in it is
// warned about.
common::Result<packedResource> packCarp(const manifestRead& manifest,
                                        const fileViews& projectFiles);
// The first problem of the text, if any.
common::Status validateCarp(common::ByteSpan data, std::int64_t maxTextureSize);

}  // namespace resources
