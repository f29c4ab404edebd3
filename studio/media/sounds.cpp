// The sound banks of a car archive for the studio: every sample stream of
// each entry whose format has a sound face in the format table, listed with
// its format, length and loop, and each PCM one served as a WAV file; EA ADPCM
// streams are listed as not playable.
#include <algorithm>
#include <vector>

#include "common/json_writer.hpp"
#include "resources/project/formats.hpp"
#include "resources/sound/wav.hpp"
#include "studio/media/car_media.hpp"
#include "studio/media/media_ids.hpp"

namespace studio {

namespace {

constexpr std::string_view kKind = "sound";

bool holdsSounds(const resources::Format& format) {
  return format.sounds != nullptr;
}

// Null both for a name of no format and for a format without sounds, so callers need only one
// test.
const resources::soundFace* soundsOf(const viv::Entry& entry) {
  const resources::Format* format = formatOfEntry(entry);
  return format == nullptr ? nullptr : format->sounds;
}

}  // namespace

void writeSample(common::JsonWriter& json, const std::string& entry, std::size_t entryIndex,
                 const resources::sampleListing& s) {
  json.beginObject();
  json.key("id");
  // The id carries the stream's own index field, not its row in the list; findSound searches by
  // the same field.
  json.string(formatMediaId(entryIndex, s.index));
  json.key("entry");
  json.string(entry);
  json.key("index");
  json.unsignedNumber(s.index);
  json.key("name");
  json.string(s.name);
  json.key("rate");
  json.number(s.format.Rate);
  json.key("channels");
  json.number(s.format.Channels);
  json.key("bits");
  json.number(s.format.Bits);
  json.key("frames");
  json.number(s.frames);
  json.key("seconds");
  // Divided as doubles and narrowed afterwards: 11025 frames at a rate of 22050 give 0.5. A rate
  // of zero or below gives 0 and never reaches the division.
  json.float32(s.format.Rate > 0 ? static_cast<float>(static_cast<double>(s.frames) /
                                                      static_cast<double>(s.format.Rate))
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
  json.boolean(s.playable);
  json.endObject();
}

common::Result<std::string> soundListJSON(const viv::File& archive) {
  common::JsonWriter json;
  json.beginObject();
  json.key("sounds");
  json.beginArray();
  for (std::size_t index = 0; index < archive.Entries.size(); ++index) {
    const viv::Entry& entry = archive.Entries[index];
    const resources::soundFace* face = soundsOf(entry);
    if (face == nullptr) continue;
    const auto samples = face->list(entry.Data.span());
    if (!samples) {
      // A bank that fails takes a single row without an id, and the loop goes on to the next
      // entry, so its failure does not cost the other banks their rows.
      json.beginObject();
      json.key("entry");
      json.string(entry.Name);
      json.key("error");
      json.string(samples.error().message);
      json.endObject();
      continue;
    }
    for (const resources::sampleListing& s : *samples) writeSample(json, entry.Name, index, s);
  }
  json.endArray();
  json.endObject();
  return json.finish();
}

// The errors from here do not add the entry's name; findSound puts it in front when it wraps them.
common::Result<std::vector<resources::sampleListing>> entrySamples(const viv::Entry& entry) {
  const resources::soundFace* face = soundsOf(entry);
  if (face == nullptr) return common::fail("holds no sounds");
  return face->list(entry.Data.span());
}

// The entry pointer in the result points into archive, which must therefore outlive it. The
// listing is copied, because the list it was found in ends with this function.
common::Result<SoundOf> findSound(const viv::File& archive, std::string_view id) {
  const auto found = findMediaEntry(archive, id, kKind, holdsSounds);
  if (!found) return std::unexpected(found.error());
  const auto samples = entrySamples(*found->entry);
  if (!samples) return std::unexpected(common::wrap(found->entry->Name, samples.error()));
  // Compared by index field and not by position: with streams listed as 0 and 2, item 2 finds the
  // second row and item 1 is not found.
  const auto named = std::ranges::find(*samples, found->item, &resources::sampleListing::index);
  if (named == samples->end()) return std::unexpected(notFound(kKind, id));
  // The face cannot be null here, since holdsSounds has already accepted this entry's format;
  // soundWAV and soundUpload use it without a test of their own.
  return SoundOf{.entry = found->entry,
                 .entryIndex = found->index,
                 .face = soundsOf(*found->entry),
                 .listing = *named};
}

common::Result<MediaFile> soundWAV(const viv::File& archive, std::string_view id) {
  const auto found = findSound(archive, id);
  if (!found) return std::unexpected(found.error());
  // The playable flag is not consulted; what cannot be decoded is reported through the decoder's
  // own error.
  const auto sample = found->face->decode(found->entry->Data.span(), found->listing.index);
  if (!sample) return std::unexpected(common::wrap(found->entry->Name, sample.error()));
  return wavFile(*sample);
}

MediaFile wavFile(const resources::pcmSample& sample) {
  const common::ByteVector wav = resources::encodeWAV(sample.format, sample.samples, sample.loop);
  // The string is a byte container here, built from the vector's two ends, so zero bytes within
  // the samples do not cut it short.
  return MediaFile{.contentType = "audio/wav", .bytes = std::string(wav.begin(), wav.end())};
}

}  // namespace studio
