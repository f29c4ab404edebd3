#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json_writer.hpp"
#include "resources/project/media.hpp"
#include "viv/viv.hpp"

// What the studio shows of one car archive beside its record: its images,
// models and sounds, each listed as JSON and served in a form a browser reads.
namespace studio {

// A file made for the browser.
struct MediaFile {
  std::string contentType;  // "image/png", "audio/wav", "application/json"
  std::string bytes;
};

// Ids are "ENTRY-ITEM": the entry's index in the archive and the item's index
// within the entry ("3-0"). An id that names nothing of the kind fails with
// '<kind> "ID" not found'; an entry that does not read fails with its name
// and the reader's error. Entries are chosen by their extension (".fsh",
// ".tga", ".art", ".fce", ".bnk", any letter case), as the format table knows them.

// {"textures":[{"id","entry","name","width","height","format"}]}: every image of
// the archive's FSH containers (RefPack-compressed ones too; "name" is the
// directory's), TGA and ART entries; "format" is "indexed 8-bit", "5-6-5
// 16-bit", "1-5-5-5 16-bit", "4-4-4-4 16-bit", "BGR 24-bit" or "BGRA 32-bit",
// with " RLE" behind it for a run-length TGA. An entry that cannot be read is
// listed as {"entry","error"} and the others still are.
common::Result<std::string> textureListJSON(const viv::File& archive);
// The image of that id as an RGBA PNG, alpha kept; images above 4096 × 4096
// pixels are refused.
common::Result<MediaFile> texturePNG(const viv::File& archive, std::string_view id);
// The same image as pixels.
common::Result<resources::rgbaImage> textureRGBA(const viv::File& archive, std::string_view id);
// An RGBA PNG of an image, quickly compressed.
common::Result<MediaFile> pngFile(const resources::rgbaImage& image);

// {"models":[{"id","entry","parts":[names],"vertices","triangles"}]}: the FCE
// models; one that does not read as {"entry","error"}.
common::Result<std::string> modelListJSON(const viv::File& archive);
// The model of that id as a mesh for the 3D view, as JSON: {"entry","parts":
// [{"name","positions","damaged","uvs","pages","flags"}],"dummies":[{"name",
// "position"}],"textures":{"PAGE":"TEXTURE_ID"}}, three corners per triangle
// in model space; models whose parts hold more than 131072 triangles are
// refused.
common::Result<MediaFile> modelMeshJSON(const viv::File& archive, std::string_view id);

// {"sounds":[{"id","entry","index","name","rate","channels","bits","frames",
// "seconds","loop","playable"}]}: the sample streams of the archive's sound
// banks, "index" the stream's among the bank's streams, "loop" {"start",
// "length"} in frames or null; EA ADPCM streams have "playable": false. A bank
// that does not read is listed as {"entry","error"}.
common::Result<std::string> soundListJSON(const viv::File& archive);
// The PCM sample of that id as WAV, its bytes unchanged.
common::Result<MediaFile> soundWAV(const viv::File& archive, std::string_view id);

// The sample stream an id names: its entry, that entry's face and the listing.
struct SoundOf {
  const viv::Entry* entry = nullptr;
  std::size_t entryIndex = 0;
  const resources::soundFace* face = nullptr;
  resources::sampleListing listing;
};
common::Result<SoundOf> findSound(const viv::File& archive, std::string_view id);
// One listing row of the sound list.
void writeSample(common::JsonWriter& json, const std::string& entry, std::size_t entryIndex,
                 const resources::sampleListing& s);
MediaFile wavFile(const resources::pcmSample& sample);

}  // namespace studio
