#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/media.hpp"
#include "resources/project/project.hpp"
#include "resources/sound/wav.hpp"

// "PT" property headers of BNK sound banks: a sequence of keyed items that
// state each sample stream's format and where its data lies.
namespace resources {

// One property value, unsigned big-endian in the header.
struct ptValue {
  std::int64_t value = 0;
  // Byte offset of the value in the file; -1 for a default.
  std::int64_t position = -1;
  // The value's length byte, 0 to 4; 0 for a default.
  std::int64_t width = 0;
  bool operator==(const ptValue&) const = default;
};

// The audio properties that a stream's header sets, by key.
struct audioStream {
  std::string name;
  std::map<std::uint8_t, ptValue> fields;
  bool operator==(const audioStream&) const = default;
};

// Audio property keys.
inline constexpr std::uint8_t kPTChannels = 0x82;
inline constexpr std::uint8_t kPTCodec = 0x83;
inline constexpr std::uint8_t kPTSampleRate = 0x84;
inline constexpr std::uint8_t kPTSampleCount = 0x85;
inline constexpr std::uint8_t kPTLoopStart = 0x86;
// The loop's last sample: in the banks the game ships it is sample count - 1
// or sample count for a loop that runs to the end, never a length.
inline constexpr std::uint8_t kPTLoopEnd = 0x87;
inline constexpr std::uint8_t kPTDataOffset = 0x88;
inline constexpr std::uint8_t kPTBytesPerSample = 0x92;

// A property's value, or the default of a stream whose header does not set it.
ptValue streamProperty(const audioStream& stream, std::uint8_t key);

// The loop of a stream whose header sets a loop end, as a WAV file holds it:
// an end one past the last sample becomes the last sample. None for a stream
// without a loop end, without samples or whose loop starts behind its end.
std::optional<sampleLoop> streamLoop(const audioStream& stream);

// The streams of a PT header and the position behind its end key.
struct ptHeader {
  std::vector<audioStream> streams;
  std::int64_t end = 0;
};

// The PT header at start, which must end before end; its first stream is
// named name, each alternate stream "%s_alt%d" after it.
common::Result<ptHeader> parsePTHeader(common::ByteSpan data, std::int64_t start, std::int64_t end,
                                       std::string_view name);

// The streams of the PT header at start, which must end before end: the first
// named name, each alternate stream "%s_alt%d" after it.
common::Result<std::vector<audioStream>> parsePT(common::ByteSpan data, std::int64_t start,
                                                 std::int64_t end, std::string_view name);

// The streams of a bank's PT headers in slot order, the streams of a PT header
// once however many slots name it; the samples they state are not checked.
common::Result<std::vector<audioStream>> slotStreams(common::ByteSpan data);

// The streams of a bank that reads as a project, in slot order, the streams
// of a PT header once however many slots name it.
common::Result<std::vector<audioStream>> bankStreams(common::ByteSpan data);

// Where a packed bank's pool moved: the bytes inserted at from.
struct poolMove {
  std::int64_t from = 0;
  std::int64_t by = 0;
};

// A bank whose last PT header ran into its pool, packed from its sections:
// when a sample changed size, or the first sample no longer holds the header's
// bytes, those bytes (kept with the first sample) go back in front of the
// pool, which then starts behind them on a 4-byte boundary, and the pool offset
// says so. Every offset at or behind from moves by the bytes inserted; nothing
// moves for any other bank or when the layout can stay.
common::Result<poolMove> clearBankPool(common::ByteVector& out, std::span<const section> sections,
                                       bool resized);

// The loops of a packed bank (out, its other numbers written) that its WAV
// files change: a smpl loop other than the one extracted is written into the
// loop start and end in the width each had; after a change of length, a loop
// end at the old last sample (or one past it) moves to the new one in the same
// form, and any other loop must still fit. newSizes holds each section's new
// size by its extracted offset.
common::Status writeBankLoops(common::ByteVector& out, const project& manifest,
                              const fileViews& projectFiles,
                              const std::map<std::int64_t, std::int64_t>& newSizes);

// The media face of a bank: its streams that have data, by their index among
// all its streams; a replaced sample is the recording converted to the
// stream's format.
common::Result<std::vector<sampleListing>> listBankSamples(common::ByteSpan data);
common::Result<pcmSample> bankSamplePCM(common::ByteSpan data, std::size_t index);
common::Result<replacedSample> replaceBankSample(common::ByteSpan data, std::size_t index,
                                                 common::ByteSpan wavFile);
// A bank project's WAV files of another rate, channel count or sample size
// than their samples', converted to the samples' format.
common::Result<std::vector<std::string>> adaptBankFiles(const project& manifest,
                                                        fileViews& projectFiles, files& made);

}  // namespace resources
