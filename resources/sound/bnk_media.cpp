// The sample streams of a bank as PCM and back: listed from their PT headers,
// replaced through the bank's project as the pack command packs an edited
// WAV file, a recording of another format converted first.
#include <fmt/format.h>

#include <algorithm>

#include "resources/project/formats.hpp"
#include "resources/sound/bnk.hpp"
#include "resources/sound/pcm_convert.hpp"

namespace resources {

namespace {

constexpr std::int64_t kPCM = 0;

sampleListing listingOf(std::size_t index, const audioStream& stream) {
  const auto value = [&stream](std::uint8_t key) { return streamProperty(stream, key).value; };
  const std::int64_t codec = value(kPTCodec);
  return {.index = index,
          .name = stream.name,
          .codec = codec,
          .format = {.Channels = value(kPTChannels),
                     .Bits = value(kPTBytesPerSample) * 8,
                     .Rate = value(kPTSampleRate)},
          .frames = value(kPTSampleCount),
          .loop = streamLoop(stream),
          .playable = codec == kPCM};
}

// A stream that has data, as the bank's project takes it, and its data offset.
struct streamData {
  sampleListing listing;
  std::int64_t offset = 0;
};

common::Result<streamData> streamOf(common::ByteSpan data, std::size_t index) {
  const auto streams = bankStreams(data);
  if (!streams) return std::unexpected(streams.error());
  if (index < streams->size()) {
    const audioStream& stream = (*streams)[index];
    const std::int64_t offset = streamProperty(stream, kPTDataOffset).value;
    sampleListing listing = listingOf(index, stream);
    if (offset != 0 || listing.frames != 0) return streamData{std::move(listing), offset};
  }
  return common::failf("no sample stream {}", index);
}

// A PCM stream; what is refused of any other ("playable", "replaced").
common::Result<streamData> pcmStreamOf(common::ByteSpan data, std::size_t index,
                                       std::string_view refused) {
  auto stream = streamOf(data, index);
  if (stream && !stream->listing.playable) {
    return common::failf("{}: only PCM samples are {}, not codec 0x{:x}", stream->listing.name,
                         refused, stream->listing.codec);
  }
  return stream;
}

}  // namespace

common::Result<std::vector<sampleListing>> listBankSamples(common::ByteSpan data) {
  const auto streams = bankStreams(data);
  if (!streams) return std::unexpected(streams.error());
  std::vector<sampleListing> samples;
  for (std::size_t i = 0; i < streams->size(); ++i) {
    const audioStream& stream = (*streams)[i];
    // A stream without data, as the bank's project leaves it out.
    if (streamProperty(stream, kPTDataOffset).value == 0 &&
        streamProperty(stream, kPTSampleCount).value == 0) {
      continue;
    }
    samples.push_back(listingOf(i, stream));
  }
  return samples;
}

common::Result<pcmSample> bankSamplePCM(common::ByteSpan data, std::size_t index) {
  const auto stream = pcmStreamOf(data, index, "playable");
  if (!stream) return std::unexpected(stream.error());
  const sampleListing& s = stream->listing;
  // The bank's check found the samples inside it.
  const auto bytes =
      data.subspan(static_cast<std::size_t>(stream->offset),
                   static_cast<std::size_t>(s.frames * s.format.Channels * (s.format.Bits / 8)));
  return pcmSample{.format = s.format,
                   .samples = common::ByteVector(bytes.begin(), bytes.end()),
                   .loop = s.loop};
}

common::Result<replacedSample> replaceBankSample(common::ByteSpan data, std::size_t index,
                                                 common::ByteSpan wavFile) {
  const auto stream = pcmStreamOf(data, index, "replaced");
  if (!stream) return std::unexpected(stream.error());
  auto extracted = extractProject("bnk", data);
  if (!extracted) return std::unexpected(extracted.error());
  const auto& sections = extracted->manifest.Sections;
  const auto s = std::ranges::find_if(sections, [&stream](const section& candidate) {
    return candidate.Offset == stream->offset && candidate.Encoding == "wav" && candidate.Audio;
  });
  if (s == sections.end()) {
    return common::failf("{}: the stream holds no samples to replace", stream->listing.name);
  }
  // The recording's own loop, if it has one, is not the bank's: the stream
  // keeps its loop where it lay relative to its end.
  auto converted = convertWAVFile(wavFile, *s->Audio, false);
  if (!converted) return std::unexpected(converted.error());
  const std::string file = s->File;
  auto packed = packWithFile("bnk", std::move(*extracted), file, std::move(converted->file));
  if (!packed) return std::unexpected(packed.error());
  return replacedSample{.data = std::move(packed->bytes),
                        .conversion = std::move(converted->conversion)};
}

common::Result<std::vector<std::string>> adaptBankFiles(const project& manifest,
                                                        fileViews& projectFiles, files& made) {
  std::vector<std::string> warnings;
  for (const section& s : manifest.Sections) {
    const auto file = projectFiles.find(s.File);
    if (s.Encoding != "wav" || !s.Audio || file == projectFiles.end()) continue;
    const auto kept = decodeWAV(file->second);
    if (kept && kept->format == *s.Audio) continue;
    // A file that does not convert is left to the section's own import to refuse.
    auto converted = convertWAVFile(file->second, *s.Audio, true);
    if (!converted || converted->conversion.empty()) continue;
    warnings.push_back(fmt::format("{}: converted {}", s.File, converted->conversion));
    const auto& stored = made[s.File] = std::move(converted->file);
    file->second = stored;
  }
  return warnings;
}

}  // namespace resources
