// The studio's media of a car archive: any bytes, read as an archive or else
// made the one body of every texture, model and sound entry, go through all
// six functions without a crash. The lists always answer with JSON; every id
// they list is served or refused with an error, and what is served is a PNG
// of the listed size, a mesh as JSON or a WAV file.
#include <nlohmann/json.hpp>

#include <string>

#include "common/bytes.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/sound/wav.hpp"
#include "resources/textures/png.hpp"
#include "studio/media/car_media.hpp"
#include "viv/viv.hpp"

namespace {

viv::File archiveOf(common::ByteSpan input) {
  if (auto archive = viv::Read(input)) return std::move(*archive);
  viv::File archive;
  for (const char* name : {"car.fsh", "car00.tga", "wheel.art", "car.fce", "ocar.bnk"}) {
    archive.Entries.push_back({.Name = name, .Data = common::SharedBytes::borrow(input)});
  }
  return archive;
}

nlohmann::json listed(const common::Result<std::string>& list, const char* key) {
  fuzz::require(list.has_value(), "a list always answers");
  const auto json = nlohmann::json::parse(*list, nullptr, false);
  fuzz::require(!json.is_discarded() && json.contains(key), "a list is JSON of its kind");
  return json[key];
}

void textures(const viv::File& archive) {
  for (const auto& texture : listed(studio::textureListJSON(archive), "textures")) {
    if (!texture.contains("id")) continue;
    const auto png = studio::texturePNG(archive, texture["id"].get<std::string>());
    if (!png) continue;
    auto decoder = resources::pngDecoder::open(common::asBytes(png->bytes));
    fuzz::require(decoder.has_value() && decoder->width() == texture["width"] &&
                      decoder->height() == texture["height"],
                  "a served image is a PNG of the listed size");
  }
}

void models(const viv::File& archive) {
  for (const auto& model : listed(studio::modelListJSON(archive), "models")) {
    if (!model.contains("id")) continue;
    const auto mesh = studio::modelMeshJSON(archive, model["id"].get<std::string>());
    if (!mesh) continue;
    const auto json = nlohmann::json::parse(mesh->bytes, nullptr, false);
    fuzz::require(!json.is_discarded() && json["parts"].size() == model["parts"].size(),
                  "a served mesh is JSON with every listed part");
  }
}

void sounds(const viv::File& archive) {
  for (const auto& sound : listed(studio::soundListJSON(archive), "sounds")) {
    if (!sound.contains("id")) continue;
    const auto wav = studio::soundWAV(archive, sound["id"].get<std::string>());
    fuzz::require(wav.has_value() == sound["playable"].get<bool>(),
                  "exactly the playable samples are served");
    if (!wav) continue;
    const auto decoded = resources::decodeWAV(common::asBytes(wav->bytes));
    fuzz::require(decoded.has_value() && decoded->format.Rate == sound["rate"],
                  "a served sample is a WAV file of the listed rate");
  }
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const viv::File archive = archiveOf(fuzz::bytes(data, size));
  textures(archive);
  models(archive);
  sounds(archive);
  for (const char* id : {"0-0", "1-1", "4-0", "99-0"}) {
    (void)studio::texturePNG(archive, id);
    (void)studio::modelMeshJSON(archive, id);
    (void)studio::soundWAV(archive, id);
  }
}
