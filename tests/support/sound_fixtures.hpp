#pragma once

// Sound files laid out by hand for the tests, without the code under test:
// PT property headers, BNKl sound banks and RIFF/WAVE files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tests/support/test_support.hpp"
#include "tests/support/texture_fixtures.hpp"

namespace testing_support {

// One PT property: its key, a length byte and the value big-endian in width
// bytes.
inline std::string ptProperty(std::uint8_t key, std::uint32_t value, std::size_t width = 4) {
  std::string item{static_cast<char>(key), static_cast<char>(width)};
  for (std::size_t i = width; i > 0; --i) item += static_cast<char>(value >> (8 * (i - 1)));
  return item;
}

// The audio block of a stream whose data lies at offset with count samples,
// and whatever further properties it sets.
inline std::string ptAudio(std::uint32_t offset, std::uint32_t count, std::string_view more = {}) {
  return "\xFD" + ptProperty(0x88, offset) + ptProperty(0x85, count) + std::string(more) +
         ptProperty(0x8A, 0, 1);
}

// "PT", 0, 0, two properties outside any audio block (skipped), the items and
// the end key.
inline std::string ptHeader(std::string_view items) {
  return std::string("PT\0\0", 4) + ptProperty(0x80, 0x0102, 2) + ptProperty(0x8A, 7, 1) +
         std::string(items) + "\xFF";
}

// A BNKl bank: the header with a kept word that no field names, one slot per
// PT header ("" for an empty slot), the headers one after another behind the
// directory, filler up to the pool offset, and the pool.
inline std::string bnkFile(const std::vector<std::string>& slots, std::uint32_t pool,
                           std::string_view poolData) {
  const auto count = static_cast<std::uint32_t>(slots.size());
  std::string bank = "BNKl" + le16(4) + le16(static_cast<std::uint16_t>(count)) + le32(pool) +
                     le32(static_cast<std::uint32_t>(poolData.size())) + le32(0x9ABCDEF0);
  std::string headers;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (slots[i].empty()) {
      bank += le32(0);
      continue;
    }
    const std::uint32_t position = 20 + 4 * count + static_cast<std::uint32_t>(headers.size());
    bank += le32(position - (20 + 4 * i));
    headers += slots[i];
  }
  bank += headers;
  if (bank.size() < pool) bank += filler(pool - bank.size(), 9);
  return bank + std::string(poolData);
}

// A PT header of exactly size bytes: ptHeader of the items with properties
// outside any audio block (skipped) filling it up before the end key.
inline std::string ptHeaderOfSize(std::string_view items, std::size_t size) {
  std::string header = ptHeader(items);
  header.pop_back();
  std::size_t left = size - header.size() - 1;
  while (left > 0) {
    // Items of 2 to 6 bytes; never leave a single byte over.
    std::size_t width = std::min<std::size_t>(4, left - 2);
    if (left - (width + 2) == 1) --width;
    header +=
        ptProperty(0x80, static_cast<std::uint32_t>(0x5A5A5A5Aull >> (8 * (4 - width))), width);
    left -= width + 2;
  }
  return header + "\xFF";
}

// One mono 16-bit 22050 Hz stream as community tools describe it, with loop
// start and end properties (two bytes each) when loop is set.
struct StatedLoop {
  std::uint32_t start;
  std::uint32_t end;
};
inline std::string ptMono(std::uint32_t offset, std::uint32_t count,
                          std::optional<StatedLoop> loop = std::nullopt) {
  std::string more = ptProperty(0x82, 1, 1) + ptProperty(0x84, 22050, 2);
  if (loop) more += ptProperty(0x86, loop->start, 2) + ptProperty(0x87, loop->end, 2);
  return ptAudio(offset, count, more);
}

// A bank as community tools write it: they lay out the pool (at pool, its
// stated bytes poolSize long) behind the PT headers of every used slot but the
// last, then insert the last slot's header, with the zero bytes that bring it
// to a 4-byte boundary, 4 bytes before the pool. That header runs into the
// pool, and each sample's bytes lie the inserted bytes' length behind the
// offset its header states (4 zero bytes between the inserted header and the
// first sample). headers holds every slot's header ("" for an empty slot);
// the earlier ones fill the room up to 4 bytes before the pool.
inline std::string insertedHeaderBank(const std::vector<std::string>& headers, std::uint32_t pool,
                                      std::string_view samples) {
  const auto count = static_cast<std::uint32_t>(headers.size());
  std::string bank = "BNKl" + le16(4) + le16(static_cast<std::uint16_t>(count)) + le32(pool) +
                     le32(static_cast<std::uint32_t>(samples.size())) + le32(0x9ABCDEF0);
  std::string written;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (headers[i].empty()) {
      bank += le32(0);
      continue;
    }
    const std::uint32_t position = 20 + 4 * count + static_cast<std::uint32_t>(written.size());
    bank += le32(position - (20 + 4 * i));
    written += headers[i];
  }
  bank += written;
  bank.resize((bank.size() + 3) / 4 * 4, '\0');
  return bank + std::string(4, '\0') + std::string(samples);
}

// A RIFF chunk with its pad byte after an odd size.
inline std::string riffChunk(std::string_view id, std::string_view body) {
  std::string chunk =
      std::string(id) + le32(static_cast<std::uint32_t>(body.size())) + std::string(body);
  if (body.size() % 2 == 1) chunk += '\0';
  return chunk;
}

// The 16-byte "fmt " body of integer PCM.
inline std::string pcmFormat(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                             std::uint16_t tag = 1) {
  const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  return le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) +
         le16(bits);
}

// "RIFF", the size of what follows, "WAVE" and the chunks.
inline std::string riffWave(std::string_view chunks) {
  return "RIFF" + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" +
         std::string(chunks);
}

// A WAV file as encodeWAV writes it: "fmt " then "data".
inline std::string wavFile(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                           std::string_view samples) {
  return riffWave(riffChunk("fmt ", pcmFormat(channels, bits, rate)) + riffChunk("data", samples));
}

// A "smpl" chunk as sample editors write it: no maker, the sample period in
// nanoseconds, unity note 60, and forward loops from start to end (the last
// frame), played without end, each further loop one frame later.
inline std::string smplChunk(std::uint32_t rate, std::uint32_t start, std::uint32_t end,
                             std::uint32_t loops = 1) {
  std::string body = le32(0) + le32(0) + le32((1000000000u + rate / 2) / rate) + le32(60) +
                     le32(0) + le32(0) + le32(0) + le32(loops) + le32(0);
  for (std::uint32_t i = 0; i < loops; ++i) {
    body += le32(i) + le32(0) + le32(start + i) + le32(end + i) + le32(0) + le32(0);
  }
  return riffChunk("smpl", body);
}

// A looped sample's WAV file as extraction writes it: the samples, then the
// loop.
inline std::string loopedWavFile(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                                 std::string_view samples, std::uint32_t start, std::uint32_t end) {
  return riffWave(riffChunk("fmt ", pcmFormat(channels, bits, rate)) + riffChunk("data", samples) +
                  smplChunk(rate, start, end));
}

// A bank of the shape community tools write (see insertedHeaderBank), with
// mono 16-bit 22050 Hz streams whose stated data chains from the pool offset.
struct StatedSample {
  std::string name;
  std::uint32_t offset;
  std::uint32_t count;
  std::optional<StatedLoop> loop{};
  // Where the header's loop end property holds its two bytes.
  std::uint32_t loopEndAt = 0;
};
struct CommunityBank {
  std::string bytes;
  std::uint32_t pool = 0;
  std::uint32_t lastHeader = 0;
  std::vector<StatedSample> samples;

  // The bytes the game reads for a sample: its stated offset and length.
  std::string stated(const StatedSample& sample) const {
    return bytes.substr(sample.offset, 2 * std::size_t{sample.count});
  }
  // The WAV file of a sample as extraction writes it: its stated bytes and its
  // loop, whose end one past the last sample is the last sample.
  std::string wav(const StatedSample& sample, std::string_view frames) const {
    if (!sample.loop) return wavFile(1, 16, 22050, frames);
    return loopedWavFile(1, 16, 22050, frames, sample.loop->start,
                         std::min(sample.loop->end, sample.count - 1));
  }
  std::string wav(const StatedSample& sample) const { return wav(sample, stated(sample)); }
};

struct UsedSlot {
  std::uint32_t slot;
  std::size_t headerSize;
  std::uint32_t count;
  std::optional<StatedLoop> loop = std::nullopt;
};

inline CommunityBank communityBank(std::uint32_t slots, const std::vector<UsedSlot>& used,
                                   std::uint32_t pool) {
  CommunityBank bank{.bytes = {}, .pool = pool, .lastHeader = pool - 4, .samples = {}};
  std::vector<std::string> headers(slots);
  std::uint32_t offset = pool;
  std::uint32_t position = 20 + 4 * slots;
  for (const UsedSlot& u : used) {
    const std::string mono = ptMono(offset, u.count, u.loop);
    headers[u.slot] = ptHeaderOfSize(mono, u.headerSize);
    // ptHeader's 11 bytes before the items; the end property last but 0x8A.
    const auto loopEndAt = static_cast<std::uint32_t>(position + 11 + mono.size() - 3 - 2);
    bank.samples.push_back(
        {fmt::format("sample_{:03d}", u.slot), offset, u.count, u.loop, u.loop ? loopEndAt : 0});
    offset += 2 * u.count;
    position += static_cast<std::uint32_t>(u.headerSize);
  }
  bank.bytes = insertedHeaderBank(headers, pool, filler(offset - pool, 77));
  return bank;
}

// ocareng.bnk: 4 slots, 0 and 3 used, the last PT header at 0x5C, 55 bytes
// up to its end key at 0x92, and one zero byte at 0x93. Slot 0 loops to one
// past its last sample, slot 3 to its last sample.
inline CommunityBank smallCommunityBank() {
  return communityBank(
      4, {{0, 56, 29568, StatedLoop{2000, 29568}}, {3, 55, 29569, StatedLoop{100, 29568}}}, 0x60);
}

// careng.bnk: 84 slots, 18 used; PT headers at 0x164, 0x18C, 0x1C4, ... and
// the last (slot 83) at 0x56C, 55 bytes up to its end key at 0x5A2 and one
// zero byte at 0x5A3; 10,747 samples at 0x570 up to 41,157 samples ending at
// 0xEE9BE. The loops end at the last sample, one past it, or within the
// sample where start + end runs past the sample count.
inline CommunityBank realCommunityBank() {
  std::vector<UsedSlot> used = {{2, 40, 10747}};
  for (std::uint32_t k = 1; k <= 16; ++k) {
    const std::size_t size = k == 1 ? 56 : (k <= 7 ? 63 : 62);
    const std::uint32_t count = k == 16 ? 27261u : 27254u;
    std::optional<StatedLoop> loop;
    if (k % 2 == 1) loop = StatedLoop{1000 * k, count - 1};
    if (k == 4) loop = StatedLoop{0, count};
    if (k == 6 || k == 10) loop = StatedLoop{20000, 26000};
    used.push_back({2 + 4 * k, size, count, loop});
  }
  used.push_back({83, 55, 41157, StatedLoop{4096, 41156}});
  return communityBank(84, used, 0x570);
}

}  // namespace testing_support
