// The loops of a bank's PCM samples. A stream's PT header states a loop by its
// start (0x86) and its end (0x87): the loop's last sample, or one past it in
// some banks the game ships. A looped sample's WAV file carries the loop in a
// "smpl" chunk, the same loop as the section's trailing chunk in the manifest,
// so that packing tells a loop changed in a sample editor from one kept.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "resources/sound/bnk.hpp"
#include "resources/sound/wav.hpp"

namespace resources {

namespace {

// A stream's loop properties, as its PT header holds them in the packed bank.
struct loopProperties {
  ptValue start;
  ptValue end;

  explicit loopProperties(const audioStream& stream)
      : start(streamProperty(stream, kPTLoopStart)), end(streamProperty(stream, kPTLoopEnd)) {}

  sampleLoop loop() const { return {.start = start.value, .end = end.value}; }
};

// A PCM sample as packed: its section, its file and its frame counts.
struct packedSample {
  const section* extracted = nullptr;
  common::ByteSpan file;
  std::int64_t oldFrames = 0;
  std::int64_t newFrames = 0;
};

// The stream's name beside its file's when another stream's file holds its
// samples.
std::string sampleName(const audioStream& stream, const section& s) {
  if (s.File == stream.name + ".wav") return s.File;
  return fmt::format("{}: {}", s.File, stream.name);
}

// A loop that the header states without an end is named by its start.
std::unexpected<common::Error> loopDoesNotFit(const audioStream& stream, const packedSample& sample,
                                              bool hasEnd, const sampleLoop& loop) {
  const std::string name = sampleName(stream, *sample.extracted);
  if (!hasEnd) {
    return common::failf("{}: loop start {} does not fit its length of {} samples", name,
                         loop.start, sample.newFrames);
  }
  return common::failf("{}: loop {} to {} does not fit its length of {} samples", name, loop.start,
                       loop.end, sample.newFrames);
}

// The bank's loop after the sample's length changed: an end at the old last
// sample, or one past it, keeps that place at the new end. A loop end that an
// older project's fixup already wrote stays as written.
sampleLoop followLength(const loopProperties& properties, const packedSample& sample,
                        const std::set<std::int64_t>& fixed) {
  sampleLoop loop = properties.loop();
  if (sample.newFrames == sample.oldFrames || properties.end.position < 0 ||
      fixed.contains(properties.end.position)) {
    return loop;
  }
  if (loop.end == sample.oldFrames) {
    loop.end = sample.newFrames;
  } else if (loop.end == sample.oldFrames - 1) {
    loop.end = sample.newFrames - 1;
  }
  return loop;
}

// One loop property set to value in the width it has; false when it cannot
// hold the value.
bool writeProperty(common::ByteVector& out, const ptValue& property, std::int64_t value) {
  if (value == property.value) return true;
  if (property.position < 0 || property.width < 1 || property.width > 4 || value < 0 ||
      static_cast<std::uint64_t>(value) >= (std::uint64_t{1} << (8 * property.width)) ||
      property.position > static_cast<std::int64_t>(out.size()) - property.width) {
    return false;
  }
  for (std::int64_t i = 0; i < property.width; ++i) {
    const std::int64_t shift = 8 * (property.width - 1 - i);
    out[static_cast<std::size_t>(property.position + i)] =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift);
  }
  return true;
}

// The loop a stream gets in the packed bank, written into its properties.
common::Status writeStreamLoop(common::ByteVector& out, const audioStream& stream,
                               const packedSample& sample, const std::set<std::int64_t>& fixed) {
  const loopProperties properties(stream);
  sampleLoop loop = followLength(properties, sample, fixed);
  // The editor's loop, where it gave one, lies within the new samples.
  std::optional<bool> editorLoopFits;
  // The WAV file's loop is the stream's own when the file is named after it.
  if (sample.extracted->File == stream.name + ".wav") {
    const auto wav = decodeWAV(sample.file);
    if (!wav) return std::unexpected(common::wrap(sample.extracted->File, wav.error()));
    const std::optional<sampleLoop> extracted = sampleChunkLoop(sample.extracted->Footer);
    if (wav->loop && wav->loop != extracted) {
      // Each end of the loop the editor left where it was keeps the bank's value.
      if (!extracted || wav->loop->start != extracted->start) loop.start = wav->loop->start;
      if (!extracted || wav->loop->end != extracted->end) loop.end = wav->loop->end;
      editorLoopFits = wav->loop->start <= wav->loop->end && wav->loop->end < sample.newFrames;
    }
  }
  const bool fits = editorLoopFits.value_or(true) && loop.start <= sample.newFrames &&
                    loop.end >= 0 && loop.end <= sample.newFrames;
  if (!fits) {
    return loopDoesNotFit(stream, sample,
                          properties.end.position >= 0 || editorLoopFits.has_value(), loop);
  }
  if (!writeProperty(out, properties.start, loop.start) ||
      !writeProperty(out, properties.end, loop.end)) {
    return common::failf("{}: loop {} to {} cannot be written into the PT header",
                         sampleName(stream, *sample.extracted), loop.start, loop.end);
  }
  return {};
}

}  // namespace

std::optional<sampleLoop> streamLoop(const audioStream& stream) {
  const loopProperties properties(stream);
  const std::int64_t frames = streamProperty(stream, kPTSampleCount).value;
  if (properties.end.position < 0 || frames == 0) return std::nullopt;
  const sampleLoop loop{.start = properties.start.value,
                        .end = std::min(properties.end.value, frames - 1)};
  if (loop.start > loop.end) return std::nullopt;
  return loop;
}

common::Status writeBankLoops(common::ByteVector& out, const project& manifest,
                              const fileViews& projectFiles,
                              const std::map<std::int64_t, std::int64_t>& newSizes) {
  // A bank that no longer reads is for the check of the rebuilt bank to name.
  const auto streams = slotStreams(out);
  if (!streams) return {};
  // The headers state the new data offsets; the data offset fixups lead each
  // stream back to its extracted section.
  std::map<std::int64_t, std::int64_t> extractedOffset;
  std::set<std::int64_t> fixed;
  for (const fixup& f : manifest.Fixups) {
    if (f.Divisor == 0) extractedOffset.emplace(f.Position, f.Target);
    fixed.insert(f.Position);
  }
  std::map<std::int64_t, packedSample> samples;
  for (const section& s : manifest.Sections) {
    const auto file = projectFiles.find(s.File);
    const auto size = newSizes.find(s.Offset);
    if (s.Encoding != "wav" || !s.Audio || file == projectFiles.end() || size == newSizes.end()) {
      continue;
    }
    const std::int64_t frame = s.Audio->Channels * s.Audio->Bits / 8;
    if (frame <= 0) continue;
    samples.emplace(s.Offset, packedSample{.extracted = &s,
                                           .file = file->second,
                                           .oldFrames = s.Size / frame,
                                           .newFrames = size->second / frame});
  }

  for (const audioStream& stream : *streams) {
    const auto target = extractedOffset.find(streamProperty(stream, kPTDataOffset).position);
    if (target == extractedOffset.end()) continue;
    const auto sample = samples.find(target->second);
    if (sample == samples.end()) continue;
    if (auto written = writeStreamLoop(out, stream, sample->second, fixed); !written) {
      return written;
    }
  }
  return {};
}

}  // namespace resources
