// The sound banks of a car archive for the studio: every sample stream of
// each BNK entry listed with its format, length and loop, and each PCM one
// served as a WAV file; EA ADPCM streams are listed as not playable.
#include <vector>

#include "common/json_writer.hpp"
#include "common/path_text.hpp"
#include "resources/sound/bnk.hpp"
#include "resources/sound/wav.hpp"
#include "studio/media/car_media.hpp"
#include "studio/media/media_ids.hpp"

namespace studio {

namespace {

constexpr std::string_view kKind = "sound";
constexpr std::int64_t kPCM = 0;

// What a stream's header states, with the defaults of what it leaves out.
struct sample {
  std::string name;
  std::int64_t codec = 0;
  std::int64_t rate = 0;
  std::int64_t channels = 0;
  std::int64_t bytesPerSample = 0;
  std::int64_t frames = 0;
  std::int64_t offset = 0;
  // The loop as the sample's WAV file holds it; none for a stream without one.
  std::optional<resources::sampleLoop> loop;

  bool playable() const { return codec == kPCM; }
};

sample sampleOf(const resources::audioStream& stream) {
  const auto value = [&stream](std::uint8_t key) {
    return resources::streamProperty(stream, key).value;
  };
  return {.name = stream.name,
          .codec = value(resources::kPTCodec),
          .rate = value(resources::kPTSampleRate),
          .channels = value(resources::kPTChannels),
          .bytesPerSample = value(resources::kPTBytesPerSample),
          .frames = value(resources::kPTSampleCount),
          .offset = value(resources::kPTDataOffset),
          .loop = resources::streamLoop(stream)};
}

// The streams of a bank that have data, by their index among all its streams.
common::Result<std::vector<std::pair<std::size_t, sample>>> bankSamples(common::ByteSpan data) {
  const auto streams = resources::bankStreams(data);
  if (!streams) return std::unexpected(streams.error());
  std::vector<std::pair<std::size_t, sample>> samples;
  for (std::size_t i = 0; i < streams->size(); ++i) {
    sample s = sampleOf((*streams)[i]);
    // A stream without data, as the bank's project leaves it out.
    if (s.offset == 0 && s.frames == 0) continue;
    samples.emplace_back(i, std::move(s));
  }
  return samples;
}

bool isBank(std::string_view name) {
  return common::fileExtension(name) == "bnk";
}

void writeSample(common::JsonWriter& json, const std::string& entry, std::size_t entryIndex,
                 std::size_t index, const sample& s) {
  json.beginObject();
  json.key("id");
  json.string(formatMediaId(entryIndex, index));
  json.key("entry");
  json.string(entry);
  json.key("index");
  json.unsignedNumber(index);
  json.key("name");
  json.string(s.name);
  json.key("rate");
  json.number(s.rate);
  json.key("channels");
  json.number(s.channels);
  json.key("bits");
  json.number(s.bytesPerSample * 8);
  json.key("frames");
  json.number(s.frames);
  json.key("seconds");
  json.float32(s.rate > 0
                   ? static_cast<float>(static_cast<double>(s.frames) / static_cast<double>(s.rate))
                   : 0.0f);
  json.key("loop");
  if (s.loop) {
    json.beginObject();
    json.key("start");
    json.number(s.loop->start);
    json.key("end");
    json.number(s.loop->end);
    json.endObject();
  } else {
    json.null();
  }
  json.key("playable");
  json.boolean(s.playable());
  json.endObject();
}

}  // namespace

common::Result<std::string> soundListJSON(const viv::File& archive) {
  common::JsonWriter json;
  json.beginObject();
  json.key("sounds");
  json.beginArray();
  for (std::size_t index = 0; index < archive.Entries.size(); ++index) {
    const viv::Entry& entry = archive.Entries[index];
    if (!isBank(entry.Name)) continue;
    const auto samples = bankSamples(entry.Data.span());
    if (!samples) {
      json.beginObject();
      json.key("entry");
      json.string(entry.Name);
      json.key("error");
      json.string(samples.error().message);
      json.endObject();
      continue;
    }
    for (const auto& [stream, s] : *samples) writeSample(json, entry.Name, index, stream, s);
  }
  json.endArray();
  json.endObject();
  return json.finish();
}

common::Result<MediaFile> soundWAV(const viv::File& archive, std::string_view id) {
  const auto found = findMediaEntry(archive, id, kKind, {"bnk"});
  if (!found) return std::unexpected(found.error());
  const viv::Entry& entry = *found->entry;
  const auto samples = bankSamples(entry.Data.span());
  if (!samples) return std::unexpected(common::wrap(entry.Name, samples.error()));
  const auto named =
      std::ranges::find(*samples, found->item, &std::pair<std::size_t, sample>::first);
  if (named == samples->end()) return std::unexpected(notFound(kKind, id));
  const sample& s = named->second;
  if (!s.playable()) {
    return common::failf("{}: {}: only PCM samples are playable, not codec 0x{:x}", entry.Name,
                         s.name, s.codec);
  }
  // The bank's check found the samples inside it.
  const auto bytes =
      entry.Data.span().subspan(static_cast<std::size_t>(s.offset),
                                static_cast<std::size_t>(s.frames * s.channels * s.bytesPerSample));
  const resources::pcm format{.Channels = s.channels, .Bits = s.bytesPerSample * 8, .Rate = s.rate};
  const common::ByteVector wav = resources::encodeWAV(format, bytes, s.loop);
  return MediaFile{.contentType = "audio/wav", .bytes = std::string(wav.begin(), wav.end())};
}

}  // namespace studio
