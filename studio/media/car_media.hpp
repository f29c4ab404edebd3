#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "viv/viv.hpp"

// What the studio shows of one car archive beside its record: its images,
// models and sounds, each listed as JSON and served in a form a browser reads.
namespace studio {

// A file made for the browser.
struct MediaFile {
  std::string contentType;  // "image/png", "audio/wav", "application/json"
  std::string bytes;
};

// {"textures":[{"id","entry","name","width","height","format"}]}: every image of
// the archive's FSH containers, TGA and ART entries. A container that cannot be
// read is listed as {"entry","error"} and the others still are.
common::Result<std::string> textureListJSON(const viv::File& archive);
// The image of that id as PNG.
common::Result<MediaFile> texturePNG(const viv::File& archive, std::string_view id);

// {"models":[{"id","entry","parts":[names],"vertices","triangles"}]}: the FCE models.
common::Result<std::string> modelListJSON(const viv::File& archive);
// The model of that id as a mesh for the 3D view, as JSON.
common::Result<MediaFile> modelMeshJSON(const viv::File& archive, std::string_view id);

// {"sounds":[{"id","entry","index","rate","channels","bits","frames","seconds","loop"}]}:
// the PCM samples of the archive's sound banks.
common::Result<std::string> soundListJSON(const viv::File& archive);
// The sample of that id as WAV.
common::Result<MediaFile> soundWAV(const viv::File& archive, std::string_view id);

}  // namespace studio
