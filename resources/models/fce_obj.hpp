#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/project.hpp"

// A model as Wavefront OBJ: one object per part, one material per texture
// page and flags pair, vertices in model coordinates. The text is exact, so
// that the donor model exported again tells whether the user changed a file.
namespace resources {

inline constexpr std::string_view kFCEModelOBJ = "model.obj";
inline constexpr std::string_view kFCEDamagedOBJ = "damaged.obj";
inline constexpr std::string_view kFCEMaterialLibrary = "model.mtl";
inline constexpr std::string_view kFCEOriginal = "original.fce";

// The OBJ text of the undamaged or the damaged geometry of a model that passed
// parseFCE.
common::ByteVector exportFCEOBJ(common::ByteSpan data, bool damaged);
// The same text handed to sink in pieces of a few MiB; the first failure of
// the sink ends the text and is returned.
common::Status exportFCEOBJ(common::ByteSpan data, bool damaged, const pieceSink& sink);
// The material library of a model that passed Validate: one material per
// texture page and flags pair, each with the path of its page's image when
// pageImages names one (extracted beside the model, fceTexturePages).
common::ByteVector fceMaterialLibrary(common::ByteSpan model,
                                      const std::map<std::uint32_t, std::string>& pageImages);
// The model project: the manifest with the part metadata, both OBJ files (made
// while they are written), the material library and the model itself as
// original.fce.
common::Result<extractedFiles> extractFCEOBJ(const common::SharedBytes& data);

// The number texts of the OBJ files. "%.17g": 17 significant digits without
// trailing zeros, exponent form below 1e-4 and from 1e17.
std::string objDouble(double value);
// The shortest text that reads back as the same 32-bit float, exponent form
// below 1e-4 and from 1e6.
std::string objFloat(float value);

}  // namespace resources
