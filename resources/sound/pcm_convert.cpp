// Recordings into a bank's format. The rate is converted with libsoxr, a
// resampler that Debian keeps; mixing the channels and rounding the samples
// are a few lines each.
#include "resources/sound/pcm_convert.hpp"

#include <soxr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include <fmt/format.h>

namespace resources {

namespace {

// The frames of a recording as floats of -1 to 1, interleaved.
std::vector<float> floatSamples(const recordedWAV& recording) {
  // The width is the bytes of one channel's sample, so count covers all channels together, and the
  // division leaves out an incomplete sample at the end.
  const std::size_t width = static_cast<std::size_t>(recording.format.Bits / 8);
  const std::size_t count = recording.samples.size() / width;
  std::vector<float> out(count);
  const std::uint8_t* in = recording.samples.data();
  for (std::size_t i = 0; i < count; ++i, in += width) {
    float value = 0;
    if (recording.format.Float) {
      const std::uint32_t bits = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                                 std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
      value = std::bit_cast<float>(bits);
      // A NaN or infinity becomes silence, since the resampler would spread it over neighbouring
      // frames and rounding it has no defined result.
      if (!std::isfinite(value)) value = 0;
    } else if (width == 1) {
      // 8-bit WAV samples are unsigned with silence at 128: byte 0 gives -1 and byte 255 gives
      // 127/128.
      value = static_cast<float>(in[0] - 128) / 128.0f;
    } else if (width == 2) {
      value = static_cast<float>(static_cast<std::int16_t>(in[0] | in[1] << 8)) / 32768.0f;
    } else {
      // The three bytes go into the top of the word so that the shift back down by 8 extends the
      // sign: FF FF FF becomes 0xFFFFFF00, then -1.
      const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(in[0]) << 8 |
                                                       static_cast<std::uint32_t>(in[1]) << 16 |
                                                       static_cast<std::uint32_t>(in[2]) << 24) >>
                             8;
      value = static_cast<float>(v) / 8388608.0f;
    }
    out[i] = value;
  }
  return out;
}

// Runs on interleaved frames: from 2 channels, each pair gives its mean; otherwise, each sample is
// written twice.
std::vector<float> mixChannels(const std::vector<float>& in, std::int64_t from, std::int64_t to) {
  if (from == to) return in;
  if (from == 2) {
    std::vector<float> mono(in.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (in[2 * i] + in[2 * i + 1]) / 2;
    return mono;
  }
  std::vector<float> stereo(in.size() * 2);
  for (std::size_t i = 0; i < in.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = in[i];
  return stereo;
}

common::Result<std::vector<float>> resample(const std::vector<float>& in, std::int64_t channels,
                                            std::int64_t from, std::int64_t to) {
  // At equal rates the samples skip the resampler and stay exactly as they were.
  if (from == to) return in;
  const std::size_t frames = in.size() / static_cast<std::size_t>(channels);
  const double ratio = static_cast<double>(to) / static_cast<double>(from);
  // Room for the whole output, rounded to the nearest frame: 1001 frames from 44100 to 22050 Hz
  // give 500.5, so 501.
  const auto outFrames =
      static_cast<std::size_t>(std::llround(static_cast<double>(frames) * ratio));
  std::vector<float> out(outFrames * static_cast<std::size_t>(channels));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  std::size_t done = 0;
  // soxr counts frames per channel, not floats, both in its lengths and in done.
  const soxr_error_t failed = soxr_oneshot(
      static_cast<double>(from), static_cast<double>(to), static_cast<unsigned>(channels),
      in.data(), frames, nullptr, out.data(), outFrames, &done, &io, &quality, nullptr);
  if (failed != nullptr) return common::failf("resampling failed: {}", failed);
  // Cut to the frames really produced, as convertRecording takes its frame count from this size
  // and a zero-filled tail would add silence.
  out.resize(done * static_cast<std::size_t>(channels));
  return out;
}

common::ByteVector quantise(const std::vector<float>& in, std::int64_t bits) {
  common::ByteVector out(in.size() * static_cast<std::size_t>(bits / 8));
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (bits == 8) {
      // 1.0 becomes 255, 0 becomes 128 and -1.0 becomes 1. The clamp is needed because resampling
      // can overshoot full scale and float recordings can exceed it; without it the cast would
      // wrap a peak to the opposite extreme.
      out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(in[i] * 127.0f) + 128, 0L, 255L));
    } else {
      const auto v =
          static_cast<std::int16_t>(std::clamp(std::lround(in[i] * 32767.0f), -32768L, 32767L));
      common::writeLittleEndian16(&out[2 * i], static_cast<std::uint16_t>(v));
    }
  }
  return out;
}

// A frame at the same time at the new rate; a loop's end is its last frame,
// which moves with the end of the time it covers.
std::int64_t movedFrame(std::int64_t frame, const wavFormat& from, const pcm& to,
                        std::int64_t frames, bool isEnd) {
  const double ratio = static_cast<double>(to.Rate) / static_cast<double>(from.Rate);
  // From 44100 to 22050 Hz a loop of 0 to 999 covers 1000 frames, so its end moves to 500 - 1 =
  // 499; scaling 999 directly would round to 500, one frame too far.
  const auto moved = isEnd ? std::llround(static_cast<double>(frame + 1) * ratio) - 1
                           : std::llround(static_cast<double>(frame) * ratio);
  // The inner max keeps the upper bound from falling below 0 when no frames are left, which clamp
  // does not allow.
  return std::clamp<std::int64_t>(moved, 0, std::max<std::int64_t>(frames - 1, 0));
}

}  // namespace

common::Result<convertedPCM> convertRecording(const recordedWAV& recording, const pcm& to) {
  // Checked first because the helpers rely on it: quantise writes any depth but 8 as 16 bits.
  if ((to.Channels != 1 && to.Channels != 2) || (to.Bits != 8 && to.Bits != 16) || to.Rate < 1) {
    return common::failf("cannot convert to {} Hz, {} channel(s), {}-bit PCM", to.Rate, to.Channels,
                         to.Bits);
  }
  // Mixing comes before resampling, so resample works on the target's channel count.
  const std::vector<float> mixed =
      mixChannels(floatSamples(recording), recording.format.Channels, to.Channels);
  auto resampled = resample(mixed, to.Channels, recording.format.Rate, to.Rate);
  if (!resampled) return std::unexpected(resampled.error());
  convertedPCM out{.samples = quantise(*resampled, to.Bits), .loop = std::nullopt};
  const auto frames = static_cast<std::int64_t>(resampled->size()) / to.Channels;
  if (recording.loop) {
    out.loop =
        sampleLoop{.start = movedFrame(recording.loop->start, recording.format, to, frames, false),
                   .end = movedFrame(recording.loop->end, recording.format, to, frames, true)};
  }
  return out;
}

common::Result<convertedWAV> convertWAVFile(common::ByteSpan file, const pcm& to, bool keepLoop) {
  auto recording = readRecordingWAV(file);
  if (!recording) return std::unexpected(recording.error());
  if (!keepLoop) recording->loop.reset();
  const wavFormat target{.Channels = to.Channels, .Bits = to.Bits, .Rate = to.Rate};
  // Matching samples must not take the float path, which changes them: 16-bit -32768 is read as
  // -1.0 and written as -32767.
  if (recording->format == target) {
    // The caller's bytes are returned whole, and the empty conversion tells adaptBankFiles to
    // leave its entry alone. Without keepLoop the file is built again from its samples, so the
    // recording's loop does not travel with it.
    if (keepLoop) return convertedWAV{.file = common::ByteVector(file.begin(), file.end())};
    return convertedWAV{.file = encodeWAV(to, recording->samples)};
  }
  const auto converted = convertRecording(*recording, to);
  if (!converted) return std::unexpected(converted.error());
  return convertedWAV{.file = encodeWAV(to, converted->samples, converted->loop),
                      .conversion = fmt::format("{} to {}", describeWAVFormat(recording->format),
                                                describeWAVFormat(target))};
}

}  // namespace resources
