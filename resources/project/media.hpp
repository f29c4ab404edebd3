#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/project.hpp"
#include "resources/sound/wav.hpp"

// The media face of a resource format: the images or sound samples that one
// file of the format holds, each read as plain pixels or samples and replaced
// from them in the file's own form. The format table names each format's face.
namespace resources {

// One image of a file as a viewer lists it; format names its pixel format
// ("indexed 8-bit", "5-6-5 16-bit", "BGRA 32-bit", ...).
struct imageListing {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string format;
};

// An image as R, G, B, A bytes, top row first, not premultiplied.
struct rgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  common::ByteVector rgba;
};

struct imageFace {
  // entryName is the file's name where it is what names the image.
  common::Result<std::vector<imageListing>> (*list)(std::string_view entryName,
                                                    common::ByteSpan data) = nullptr;
  common::Result<rgbaImage> (*decode)(common::ByteSpan data, std::size_t index) = nullptr;
  // The file with image index replaced, converted to the pixel format that
  // image has; a size the file cannot take is refused with the reason.
  common::Result<common::ByteVector> (*replace)(common::ByteSpan data, std::size_t index,
                                                const rgbaImage& image) = nullptr;
};

// One sample stream of a file as a player lists it; index is the stream's
// among all streams of the file, bits 8 × bytes per sample.
struct sampleListing {
  std::size_t index = 0;
  std::string name;
  std::int64_t codec = 0;
  pcm format;
  std::int64_t frames = 0;
  std::optional<sampleLoop> loop;
  bool playable = false;
};

// A sample's PCM bytes in its own format, with the loop a WAV file shows.
struct pcmSample {
  pcm format;
  common::ByteVector samples;
  std::optional<sampleLoop> loop;
};

// A file with one sample replaced, and what was changed of the recording on
// the way (its rate, channels or sample size), empty when nothing was.
struct replacedSample {
  common::ByteVector data;
  std::string conversion;
};

struct soundFace {
  common::Result<std::vector<sampleListing>> (*list)(common::ByteSpan data) = nullptr;
  common::Result<pcmSample> (*decode)(common::ByteSpan data, std::size_t index) = nullptr;
  // The file with the sample of stream index replaced by the recording of a
  // WAV file, converted to the stream's format; the stream keeps its loop as
  // it lay relative to its end.
  common::Result<replacedSample> (*replace)(common::ByteSpan data, std::size_t index,
                                            common::ByteSpan wavFile) = nullptr;
};

}  // namespace resources
