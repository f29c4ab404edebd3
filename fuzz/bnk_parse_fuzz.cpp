// BNK sound banks: parseBNK takes any bytes without a crash; what it accepts
// has sections inside the pool, fixups inside the header and loops inside
// their samples; a bank that validates extracts, every PCM sample through a
// WAV file, and packs back to exactly its bytes. A loop moved in a WAV file
// comes back from the packed bank, and a loop that ran to the end of a sample
// one frame shorter runs to its new end.
#include <algorithm>
#include <optional>

#include "common/byte_reader.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/project/project.hpp"
#include "resources/sound/wav.hpp"

// Where a PT header runs into the pool, one more frame for the sample at the
// pool makes a clean bank: what packs extracts again, and its pool starts
// behind every PT header.
void longerFirstSample(resources::files projectFiles) {
  const auto manifest = resources::readManifest(projectFiles.at(".zelkresource.json"));
  fuzz::require(manifest.has_value(), "the manifest reads back");
  const auto first = std::ranges::find_if(manifest->Sections, [](const resources::section& s) {
    return !s.Header.empty() && s.Encoding == "wav";
  });
  if (first == manifest->Sections.end()) return;
  const auto wav = resources::decodeWAV(projectFiles.at(first->File));
  fuzz::require(wav.has_value(), "the sample's WAV reads back");
  common::ByteVector samples(wav->samples.begin(), wav->samples.end());
  samples.resize(samples.size() +
                 static_cast<std::size_t>(first->Audio->Channels * first->Audio->Bits / 8));
  projectFiles[first->File] = resources::encodeWAV(*first->Audio, samples);
  const auto packed = resources::Pack("bnk", projectFiles);
  // A stream whose offset names no section's start cannot follow a move.
  if (!packed) return;
  const auto again = resources::Extract("bnk", *packed);
  fuzz::require(again.has_value(), "the clean bank extracts");
  const auto clean = resources::readManifest(again->at(".zelkresource.json"));
  fuzz::require(clean && std::ranges::none_of(clean->Sections,
                                              [](const resources::section& s) {
                                                return s.File.starts_with("sample_") &&
                                                       !s.Header.empty();
                                              }),
                "no PT header of the clean bank runs into its pool");
}

// The first looped sample of a project, its WAV file read.
struct loopedSample {
  resources::section section;
  common::ByteVector samples;
  resources::sampleLoop loop;
  std::int64_t frameSize = 0;
};

std::optional<loopedSample> firstLoopedSample(const resources::files& projectFiles) {
  const auto manifest = resources::readManifest(projectFiles.at(".zelkresource.json"));
  fuzz::require(manifest.has_value(), "the manifest reads back");
  for (const resources::section& s : manifest->Sections) {
    const auto loop = resources::sampleChunkLoop(s.Footer);
    if (!loop || !s.Audio) continue;
    const auto wav = resources::decodeWAV(projectFiles.at(s.File));
    fuzz::require(wav && wav->loop == loop, "a looped sample's WAV file carries its loop");
    return loopedSample{.section = s,
                        .samples = common::ByteVector(wav->samples.begin(), wav->samples.end()),
                        .loop = *loop,
                        .frameSize = s.Audio->Channels * s.Audio->Bits / 8};
  }
  return std::nullopt;
}

// The loop of a sample in a packed bank, as its extracted WAV file holds it.
std::optional<resources::sampleLoop> packedLoop(const common::ByteVector& packed,
                                                const std::string& file) {
  const auto again = resources::Extract("bnk", packed);
  fuzz::require(again.has_value(), "a packed bank extracts");
  const auto wav = resources::decodeWAV(again->at(file));
  fuzz::require(wav.has_value(), "its sample's WAV file reads");
  return wav->loop;
}

void movedAndShortenedLoops(resources::files projectFiles) {
  const auto sample = firstLoopedSample(projectFiles);
  if (!sample) return;
  const auto frames = static_cast<std::int64_t>(sample->samples.size()) / sample->frameSize;
  const resources::sampleLoop whole{.start = 0, .end = frames - 1};
  projectFiles[sample->section.File] =
      resources::encodeWAV(*sample->section.Audio, sample->samples, whole);
  // A loop end too wide for its property is refused.
  if (const auto packed = resources::Pack("bnk", projectFiles)) {
    fuzz::require(packedLoop(*packed, sample->section.File) == whole,
                  "a loop moved in the WAV file comes back from the bank");
  }

  if (frames < 2) return;
  common::ByteVector shorter = sample->samples;
  shorter.resize(shorter.size() - static_cast<std::size_t>(sample->frameSize));
  projectFiles[sample->section.File] = resources::encodeWAV(*sample->section.Audio, shorter);
  const auto packed = resources::Pack("bnk", projectFiles);
  if (!packed) return;
  const resources::sampleLoop followed{.start = sample->loop.start, .end = frames - 2};
  if (sample->loop.end == frames - 1 && followed.start <= followed.end) {
    fuzz::require(packedLoop(*packed, sample->section.File) == followed,
                  "a loop that ran to the end runs to the new end");
  }
}

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  resources::project parsed;
  parsed.Format = "bnk";
  if (parsed.parseBNK(input)) {
    const std::int64_t pool = common::ByteReader(input).from(8).u32le().value_or(0);
    // The PT headers end at the pool, or behind it where one runs into it.
    std::int64_t headersEnd = pool;
    for (const resources::section& s : parsed.Sections) {
      fuzz::require(s.Offset >= pool && s.Size > 0 &&
                        static_cast<std::uint64_t>(s.Offset + s.Size) <= size &&
                        (s.Encoding == "wav") == s.Audio.has_value(),
                    "a sample section lies inside the pool");
      if (!s.Header.empty()) {
        fuzz::require(s.Offset == pool && headersEnd == pool, "one sample at the pool keeps bytes");
        headersEnd = pool + static_cast<std::int64_t>(s.Header.size());
      }
    }
    for (const resources::section& s : parsed.Sections) {
      const auto loop = resources::sampleChunkLoop(s.Footer);
      fuzz::require(s.Footer.empty() || (loop && s.Audio), "only looped PCM samples have a footer");
      const std::int64_t frames = s.Audio ? s.Size / (s.Audio->Channels * s.Audio->Bits / 8) : 0;
      fuzz::require(!loop || (loop->start <= loop->end && loop->end < frames),
                    "a loop lies within its samples");
    }
    for (const resources::fixup& f : parsed.Fixups) {
      fuzz::require(f.Position >= 20 && f.Width >= 1 && f.Width <= 4 &&
                        f.Position + f.Width <= headersEnd && f.Endian == "big",
                    "a fixup lies in a PT header");
    }
  }

  const bool valid = resources::Validate("bnk", input, 0).has_value();
  const auto projectFiles = resources::Extract("bnk", input);
  fuzz::require(projectFiles.has_value() == valid, "a bank extracts exactly when it validates");
  if (!projectFiles) return;
  const auto packed = resources::Pack("bnk", *projectFiles);
  fuzz::require(packed.has_value(), "an extracted bank packs");
  fuzz::require(std::ranges::equal(*packed, input), "an extracted bank packs back to its bytes");
  longerFirstSample(*projectFiles);
  movedAndShortenedLoops(*projectFiles);
}
