#pragma once

#include <optional>
#include <string>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/project.hpp"
#include "resources/sound/wav.hpp"

// Recordings brought into a sound bank's sample format.
namespace resources {

struct convertedPCM {
  common::ByteVector samples;
  std::optional<sampleLoop> loop;
};

// The recording's samples in the format to: stereo mixed to mono by the mean
// of its channels or mono copied to both, the rate converted by libsoxr at
// its very high quality, the samples rounded to 8 bits (unsigned) or 16 bits
// and clipped; a loop moves with the rate.
common::Result<convertedPCM> convertRecording(const recordedWAV& recording, const pcm& to);

// A WAV file in the format to, and what was changed on the way ("44100 Hz, 2
// channel(s), 32-bit float to 22050 Hz, 1 channel(s), 16-bit PCM"), empty with
// the file as it was when it already holds that format. Without keepLoop the
// file's own loop is left behind.
struct convertedWAV {
  common::ByteVector file;
  std::string conversion{};
};
common::Result<convertedWAV> convertWAVFile(common::ByteSpan file, const pcm& to, bool keepLoop);

}  // namespace resources
