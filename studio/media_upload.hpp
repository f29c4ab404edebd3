#pragma once

#include "studio/installation.hpp"
#include "studio/router.hpp"

namespace studio {

// The routes that take new paint and new sounds, each a POST of the file's
// bytes as application/octet-stream:
//   /api/car/KEY/texture/ID/preview[?opaque=1]  the image as it would be stored, as PNG
//   /api/car/KEY/texture/ID/upload[?opaque=1]   stores it: {"id", "entry"}
//   /api/car/KEY/sound/ID/preview               the sample as it would be stored, as WAV
//   /api/car/KEY/sound/ID/upload                stores it: {"id", "entry", "conversion"}
// A file that cannot be taken gets 422 and its reason; the archive is
// written once, by changeArchive, only by an upload that succeeds.
void addMediaUploadRoutes(Router& router, Installation& installation);

}  // namespace studio
