// RefPack compression: a hash-chain match finder and a parse that weighs
// every copy and literal by the exact bytes its command takes. Written by hand
// because no library writes RefPack.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/byte_writer.hpp"
#include "resources/project/refpack.hpp"
#include "resources/project/stream_header.hpp"

namespace resources {

namespace {

using common::ByteSpan;
using common::ByteVector;

static_assert(std::endian::native == std::endian::little,
              "match lengths compare little-endian words");

constexpr std::size_t kMaxLength = (std::size_t{1} << 24) - 1;
constexpr std::size_t kHeaderSize = 5;
// The header encodeRefPack writes: 0x10 0xFB and the length in 3 bytes.
constexpr std::uint16_t kPlainType = 0x10FB;
constexpr std::size_t kMaxRun = 112;
constexpr std::size_t kMinCopy = 3;
constexpr std::size_t kMaxCopy = 1028;
constexpr std::size_t kWindow = std::size_t{1} << 17;  // the farthest distance, 131072
// Positions weighed by one parse: enough for the parse to see past any match,
// few enough for its state to stay in the cache.
constexpr std::size_t kBlock = std::size_t{1} << 14;
// A match at least this long is taken whole, without weighing the positions it
// covers: weighing every length of long matches costs more time than it saves
// bytes.
constexpr std::size_t kNiceLength = 12;
// A copy from afar at least this long, as a row's, is likely to go on at the
// same distance after what breaks it.
constexpr std::size_t kFarLength = 64;

constexpr unsigned kHashBits = 14;
constexpr unsigned kNearHashBits = 13;
constexpr unsigned kLongHashBits = 17;
// After this many positions without a match, one more position is passed
// between looks, up to the longest stride.
constexpr std::size_t kMissesPerStride = 64;
constexpr std::size_t kLongestStride = 7;
// The bytes hashed for the chains of far repeats, and how many positions of
// one chain are looked at, newest first.
constexpr std::size_t kLongKey = 12;
constexpr std::size_t kLongChainDepth = 16;
// Where a copy ends, and a far repeat that it broke off may go on, the chain is
// followed deeper.
constexpr std::size_t kDeepChainDepth = 32;
// The two near candidates, every way of a bucket, the chain, the ways across
// the end of a run, two repeated distances and four far ones.
constexpr std::size_t kMaxMatches = 2 + 8 + kDeepChainDepth + 8 + 2 + 4;

constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max() / 2;

// Whether one of the three copy forms holds length bytes from distance behind.
bool copyFits(std::size_t length, std::size_t distance) {
  return (length >= 3 && distance <= 1024) || (length >= 4 && distance <= 16384) ||
         (length >= 5 && distance <= kWindow);
}

// The bytes count literals take before a copy or the stop: the bytes, one
// command byte per run of up to 112 of the whole fours, and the last 0 to 3
// ride in the command that follows.
std::uint32_t literalCost(std::size_t count) {
  const std::size_t runBytes = count / 4 * 4;
  return static_cast<std::uint32_t>(count + (runBytes + kMaxRun - 1) / kMaxRun);
}

std::uint64_t load64(const std::uint8_t* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::uint32_t load32(const std::uint8_t* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// How many bytes from a and b agree, up to limit.
std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t length = 0;
  while (length + 8 <= limit) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) return length + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

struct Match {
  std::uint32_t length;
  std::uint32_t distance;
};

// Earlier positions by the hash of their next four bytes: a bucket of the
// newest few per hash, kept with those four bytes, so that one cache line
// holds every candidate and only true matches touch the data; and the newest
// position of each three-byte hash for the short copies of the two-byte form.
// A bucket is a ring: recording overwrites its oldest way in place, as moving
// every way stalls the look at the same bucket that follows in runs of one
// value; and the bucket of the next position is fetched while this one is
// looked at. Behind them, a chain of the positions of each twelve-byte hash
// reaches the far repeats that nearer repeats of four bytes push out of a
// bucket, as the alpha bytes and shading of 32-bit images do.
class MatchFinder {
 public:
  explicit MatchFinder(ByteSpan data)
      : data_(data),
        buckets_(std::size_t{1} << kHashBits),
        newest_(std::size_t{1} << kHashBits, 0),
        nearHead_(std::size_t{1} << kNearHashBits, Near{kNowhere, kNowhere}),
        longHead_(std::size_t{1} << kLongHashBits, kNowhere),
        links_(std::min(data.size(), kWindow), Link{kNowhere, 0}) {}

  // The matches at pos that end by end, longest last; each is the nearest of
  // its length, so that the later ones only add lengths. Records pos, as
  // every position must be recorded once, in order; a position recorded
  // already (a parse block may begin inside the copy that ended the last one)
  // is looked at only.
  std::size_t find(std::size_t pos, std::size_t end, Match* matches, std::size_t chainDepth) {
    if (pos + 4 > data_.size()) return 0;
    const bool fresh = pos >= next_;
    const std::uint8_t* here = data_.data() + pos;
    const std::size_t limit = std::min(kMaxCopy, end - pos);
    std::size_t count = 0;
    std::size_t best = kMinCopy - 1;
    const auto consider = [&](std::size_t candidate, std::size_t distance) {
      if (distance == 0 || here[best] != data_[candidate + best]) return;
      const std::size_t length = matchLength(data_.data() + candidate, here, limit);
      if (length <= best || !copyFits(length, distance)) return;
      matches[count++] = {static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(distance)};
      best = length;
    };

    const std::uint32_t key = load32(here);
    prefetchBucket(pos + 1);
    Near& near = nearHead_[nearHash(key)];
    // A slot never set holds kNowhere, which lies beyond the window too.
    // The older one only where nothing else repeats, as lookNear does.
    const std::size_t nearDistance = pos - near.newest;
    if (nearDistance <= 1024 && best < limit) consider(near.newest, nearDistance);
    if (fresh) near = {static_cast<std::uint32_t>(pos), near.newest};

    const std::size_t slot = hash(key);
    const Bucket& bucket = buckets_[slot];
    const unsigned newest = newest_[slot];
    // Rotated so that the newest way is the lowest bit.
    const unsigned holding = bucket.waysHolding(key);
    for (unsigned ways = (holding >> newest | holding << (kWays - newest)) & kAllWays;
         ways != 0 && best < limit; ways &= ways - 1) {
      const std::uint32_t candidate =
          bucket.position[(static_cast<unsigned>(std::countr_zero(ways)) + newest) % kWays];
      // An empty way lies beyond the window, as kNowhere exceeds every position.
      if (candidate >= pos && candidate != kNowhere) continue;
      const std::size_t distance = pos - candidate;
      if (distance > kWindow) break;
      consider(candidate, distance);
    }
    // Far repeats of twelve bytes, along their chain; a link's tag of the
    // twelve bytes' hash passes over most other repeats without touching them.
    if (pos + kLongKey <= data_.size()) {
      const std::uint64_t fingerprint = longFingerprint(here);
      const auto tag = static_cast<std::uint32_t>(fingerprint);
      std::uint32_t& head = longHead_[longSlot(fingerprint)];
      std::uint32_t candidate = head;
      // Only keys that fill their bucket have far repeats pushed out of it.
      const bool crowded = holding == kAllWays;
      for (std::size_t step = 0; crowded && step < chainDepth && best < limit; ++step) {
        const std::size_t distance = pos - candidate;
        if (distance > kWindow) break;
        const Link link = links_[candidate % kWindow];
        if (link.tag == tag) consider(candidate, distance);
        candidate = link.previous;
      }
      if (fresh && !insideRun(pos)) {
        links_[pos % kWindow] = {head, tag};
        head = static_cast<std::uint32_t>(pos);
      }
    }
    if (count != 0 && matches[count - 1].distance < best && best < limit) {
      count = acrossRun(pos, limit, matches, count);
    }
    if (fresh) {
      record(slot, pos, key);
      next_ = pos + 1;
    }
    return count;
  }

  // The longest match at pos repeats a run of a few bytes to its end, and
  // every earlier position inside such runs holds the same bytes, so that the
  // newest ones crowd out those that go on as these go on past the run. Those
  // are found at the run's end, where the bytes that end it follow the run:
  // from earlier positions of the same four bytes across that end, as many
  // bytes before it as the run is long.
  std::size_t acrossRun(std::size_t pos, std::size_t limit, Match* matches, std::size_t count) {
    const std::size_t run = matches[count - 1].length;
    const std::size_t probe = pos + run - 3;
    if (probe + 4 > data_.size()) return count;
    const std::uint8_t* here = data_.data() + pos;
    const std::uint32_t key = load32(data_.data() + probe);
    const std::size_t slot = hash(key);
    const Bucket& bucket = buckets_[slot];
    const unsigned newest = newest_[slot];
    const unsigned holding = bucket.waysHolding(key);
    std::size_t best = run;
    for (unsigned ways = (holding >> newest | holding << (kWays - newest)) & kAllWays;
         ways != 0 && best < limit; ways &= ways - 1) {
      const std::uint32_t found =
          bucket.position[(static_cast<unsigned>(std::countr_zero(ways)) + newest) % kWays];
      const std::size_t distance = probe - found;
      // Ways recorded after pos lie inside the run, and so would candidates
      // whose run began before the input.
      if (found >= pos || distance > kWindow || distance > pos) continue;
      const std::uint8_t* candidate = here - distance;
      if (candidate[best] != here[best]) continue;
      const std::size_t length = matchLength(candidate, here, limit);
      if (length <= best || !copyFits(length, distance)) continue;
      matches[count++] = {static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(distance)};
      best = length;
    }
    return count;
  }

  // Records pos, as skip does, and returns the copy of three bytes or more
  // from the newest earlier position of the same three bytes, if it is near
  // enough for the two-byte form: the cheapest look at every position where
  // nothing else repeats.
  std::size_t lookNear(std::size_t pos, std::size_t end, Match* matches) {
    if (pos + 4 > data_.size() || pos < next_) return 0;
    const Near near = nearHead_[nearHash(load32(data_.data() + pos))];
    skip(pos);
    for (const std::uint32_t candidate : {near.newest, near.older}) {
      const std::size_t distance = pos - candidate;
      if (distance == 0 || distance > 1024) return 0;
      const std::size_t length =
          matchLength(data_.data() + candidate, data_.data() + pos, std::min(kMaxCopy, end - pos));
      if (length < kMinCopy) continue;
      matches[0] = {static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(distance)};
      return 1;
    }
    return 0;
  }

  // Records pos without looking for matches.
  void skip(std::size_t pos) {
    if (pos + 4 > data_.size() || pos < next_) return;
    next_ = pos + 1;
    if (pos + kLongKey <= data_.size() && !insideRun(pos)) {
      const std::uint64_t fingerprint = longFingerprint(data_.data() + pos);
      std::uint32_t& head = longHead_[longSlot(fingerprint)];
      links_[pos % kWindow] = {head, static_cast<std::uint32_t>(fingerprint)};
      head = static_cast<std::uint32_t>(pos);
    }
    const std::uint32_t key = load32(data_.data() + pos);
    prefetchBucket(pos + 1);
    Near& near = nearHead_[nearHash(key)];
    near = {static_cast<std::uint32_t>(pos), near.newest};
    record(hash(key), pos, key);
  }

 private:
  static constexpr std::uint32_t kNowhere = std::numeric_limits<std::uint32_t>::max();
  static constexpr unsigned kWays = 8;
  static constexpr unsigned kAllWays = (1u << kWays) - 1;

  // The two newest positions of a three-byte hash, so that one other three
  // bytes of the same hash between a repeat and its source leave it found.
  struct Near {
    std::uint32_t newest;
    std::uint32_t older;
  };

  // A position's link in its chain: the position before it and its tag.
  struct Link {
    std::uint32_t previous;
    std::uint32_t tag;
  };

  struct alignas(64) Bucket {
    Bucket() { std::fill_n(position, kWays, kNowhere); }
    // One bit per way whose four bytes are key.
    unsigned waysHolding(std::uint32_t wanted) const {
#if defined(__SSE2__)
      const __m128i wantedKeys = _mm_set1_epi32(static_cast<int>(wanted));
      const auto equal = [&](const std::uint32_t* keys) {
        const __m128i loaded = _mm_load_si128(reinterpret_cast<const __m128i*>(keys));
        return static_cast<unsigned>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(loaded, wantedKeys))));
      };
      return equal(key) | equal(key + 4) << 4;
#else
      unsigned ways = 0;
      for (unsigned way = 0; way < kWays; ++way) ways |= unsigned{key[way] == wanted} << way;
      return ways;
#endif
    }
    alignas(16) std::uint32_t key[kWays] = {};
    std::uint32_t position[kWays];
  };

  // Whether the twelve bytes at pos repeat those four bytes before, as inside
  // a run of one pixel: such positions stay out of the far chains, where they
  // would only crowd out the farther repeats, and the runs' own copies are
  // found nearer.
  bool insideRun(std::size_t pos) const {
    if (pos < 4) return false;
    const std::uint8_t* here = data_.data() + pos;
    return load64(here) == load64(here - 4) && load32(here + 8) == load32(here + 4);
  }

  // Writes pos over the oldest way of the bucket, which becomes the newest.
  void record(std::size_t slot, std::size_t pos, std::uint32_t key) {
    const unsigned way = (newest_[slot] + kWays - 1) % kWays;
    newest_[slot] = static_cast<std::uint8_t>(way);
    buckets_[slot].position[way] = static_cast<std::uint32_t>(pos);
    buckets_[slot].key[way] = key;
  }

  void prefetchBucket(std::size_t pos) const {
    if (pos + 4 <= data_.size()) __builtin_prefetch(&buckets_[hash(load32(data_.data() + pos))]);
  }

  static std::size_t hash(std::uint32_t key) {
    return (key * 2654435761u) >> (32 - kHashBits);
  }
  // A hash of the twelve bytes at here: its top bits pick the chain, its low
  // 32 bits are the tag.
  static std::uint64_t longFingerprint(const std::uint8_t* here) {
    const std::uint64_t mixed = (load64(here) * 0x9E3779B97F4A7C15ull) ^ load32(here + 8);
    return mixed * 0xC2B2AE3D27D4EB4Full;
  }
  static std::size_t longSlot(std::uint64_t fingerprint) {
    return static_cast<std::size_t>(fingerprint >> (64 - kLongHashBits));
  }
  static std::size_t nearHash(std::uint32_t key) {
    return ((key & 0xFFFFFF) * 2654435761u) >> (32 - kNearHashBits);
  }

  ByteSpan data_;
  std::vector<Bucket> buckets_;
  std::vector<std::uint8_t> newest_;  // the way of each bucket written last
  std::vector<Near> nearHead_;
  std::vector<std::uint32_t> longHead_;
  std::vector<Link> links_;  // by position modulo the window
  std::size_t next_ = 0;     // the first position not recorded yet
};

// Writes commands in order; literals wait until the copy or stop that ends
// them.
class CommandWriter {
 public:
  CommandWriter(ByteSpan data, common::ByteWriter& out) : data_(data), out_(out) {}

  void copy(std::size_t at, std::size_t length, std::size_t distance) {
    const std::size_t carried = literalRuns(at);
    const std::size_t d = distance - 1;
    const std::size_t c = carried;
    if (length <= 10 && distance <= 1024) {
      out_.u8(static_cast<std::uint8_t>(((d >> 8) << 5) | ((length - 3) << 2) | c));
      out_.u8(static_cast<std::uint8_t>(d));
    } else if (length <= 67 && distance <= 16384) {
      out_.u8(static_cast<std::uint8_t>(0x80 | (length - 4)));
      out_.u8(static_cast<std::uint8_t>((c << 6) | (d >> 8)));
      out_.u8(static_cast<std::uint8_t>(d));
    } else {
      const std::size_t l = length - 5;
      out_.u8(static_cast<std::uint8_t>(0xC0 | ((d >> 16) << 4) | ((l >> 8) << 2) | c));
      out_.u8(static_cast<std::uint8_t>(d >> 8));
      out_.u8(static_cast<std::uint8_t>(d));
      out_.u8(static_cast<std::uint8_t>(l));
    }
    out_.bytes(data_.subspan(at - carried, carried));
    pending_ = at + length;
  }

  // The literals written since the last copy, up to at.
  std::size_t waiting(std::size_t at) const { return at - pending_; }

  void stop() {
    const std::size_t carried = literalRuns(data_.size());
    out_.u8(static_cast<std::uint8_t>(0xFC + carried));
    out_.bytes(data_.subspan(data_.size() - carried, carried));
  }

 private:
  // Writes the waiting literals up to at in runs of whole fours; the 0 to 3
  // left over go with the next command.
  std::size_t literalRuns(std::size_t at) {
    while (at - pending_ >= 4) {
      const std::size_t run = std::min((at - pending_) / 4 * 4, kMaxRun);
      out_.u8(static_cast<std::uint8_t>(0xDF + run / 4));
      out_.bytes(data_.subspan(pending_, run));
      pending_ += run;
    }
    return at - pending_;
  }

  ByteSpan data_;
  common::ByteWriter& out_;
  std::size_t pending_ = 0;
};

// The cheapest copy found to each position of a block, as three columns, so
// that the arrivals of a run of lengths are weighed four at a time without a
// branch for each.
class CopyArrivals {
 public:
  // Room past the block's end for the last group of four.
  explicit CopyArrivals(std::size_t positions)
      : cost(positions + kGroup), length(positions + kGroup), distance(positions + kGroup) {}

  void clear(std::size_t span) { std::fill_n(cost.begin(), span + 1, kUnreached); }

  // Arrivals at k + first through k + last by copies of those lengths from
  // distance behind, each of the given cost, where they are cheaper.
  void arrive(std::size_t k, std::size_t first, std::size_t last, std::uint32_t byCost,
              std::uint32_t byDistance) {
#if defined(__SSE2__)
    const __m128i costs = _mm_set1_epi32(static_cast<int>(byCost));
    const __m128i distances = _mm_set1_epi32(static_cast<int>(byDistance));
    const __m128i lastLength = _mm_set1_epi32(static_cast<int>(last));
    const __m128i step = _mm_set1_epi32(kGroup);
    const auto from = static_cast<int>(first);
    __m128i lengths = _mm_setr_epi32(from, from + 1, from + 2, from + 3);
    for (std::size_t at = k + first; at <= k + last; at += kGroup) {
      const auto column = [at](std::vector<std::uint32_t>& values) {
        return reinterpret_cast<__m128i*>(values.data() + at);
      };
      const __m128i old = _mm_loadu_si128(column(cost));
      // Cheaper, and not past the last length (costs stay below 2^31).
      const __m128i better =
          _mm_andnot_si128(_mm_cmpgt_epi32(lengths, lastLength), _mm_cmplt_epi32(costs, old));
      const auto choose = [&better](__m128i* place, __m128i value) {
        const __m128i kept = _mm_loadu_si128(place);
        _mm_storeu_si128(
            place, _mm_or_si128(_mm_and_si128(better, value), _mm_andnot_si128(better, kept)));
      };
      choose(column(cost), costs);
      choose(column(length), lengths);
      choose(column(distance), distances);
      lengths = _mm_add_epi32(lengths, step);
    }
#else
    for (std::size_t l = first; l <= last; ++l) {
      if (byCost < cost[k + l]) {
        cost[k + l] = byCost;
        length[k + l] = static_cast<std::uint32_t>(l);
        distance[k + l] = byDistance;
      }
    }
#endif
  }

  std::vector<std::uint32_t> cost;
  std::vector<std::uint32_t> length;
  std::vector<std::uint32_t> distance;

 private:
  static constexpr int kGroup = 4;
};

// The cheapest commands for one block of the input, found forward: for each
// position the cheapest way to arrive there by a copy and by literals, then
// the copies that start there. Matches are looked for where no copy reaches
// and where the copies found so far end, as a copy that starts inside another
// rarely pays: at the end of the longest match, the byte before it and the cut
// to the two-byte form. A long match is taken whole: the positions it covers
// are recorded, not weighed.
class Parser {
 public:
  explicit Parser(ByteSpan data)
      : data_(data),
        finder_(data),
        byCopy_(kBlock + kMaxCopy + 1),
        byLiterals_(kBlock + kMaxCopy + 1),
        worthLooking_(kBlock + kMaxCopy + 1),
        matches_(kMaxMatches) {}

  // Writes the commands for the input from start on, up to the block's end
  // or, where a copy goes on past it, up to that copy's end; returns where
  // they end.
  std::size_t parse(std::size_t start, CommandWriter& writer) {
    const std::size_t span = std::min(kBlock, data_.size() - start);
    // Copies may reach past the block's end, so that a block's end cuts none.
    const std::size_t end = std::min(start + span + kMaxCopy, data_.size());
    const std::size_t reach = end - start;
    byCopy_.clear(reach);
    std::fill_n(byLiterals_.begin(), reach + 1, Arrival{kUnreached, 0, 0});
    std::fill_n(worthLooking_.begin(), reach + 1, std::uint8_t{0});
    // Literals that ended the last block go on here, where their run's cost
    // goes on from theirs.
    const std::size_t waiting = writer.waiting(start);
    byCopy_.cost[0] = waiting == 0 ? 0 : kUnreached;
    byCopy_.distance[0] = lastDistance_;
    byLiterals_[0] = {0, static_cast<std::uint32_t>(waiting), 0};
    worthLooking_[0] = 1;

    std::size_t takenTo = 0;  // the end of the last long match taken whole
    for (std::size_t k = 0; k < span;) {
      if (idle_ > 0) {
        // Still recorded, so that a later repeat of these bytes finds them,
        // and the nearest repeat of three bytes is still taken.
        --idle_;
        const std::uint32_t base = std::min(byCopy_.cost[k], byLiterals_[k].cost);
        if (finder_.lookNear(start + k, end, matches_.data()) != 0) {
          arriveByCopies(k, base, kMinCopy, matches_[0]);
          markWorthLooking(k, matches_[0]);
        }
        arriveByLiteral(k++);
        continue;
      }
      if (byCopy_.cost[k] < kUnreached && worthLooking_[k] == 0) {
        // Inside the copies found so far: recorded, not looked at.
        finder_.skip(start + k);
        arriveByLiteral(k++);
        continue;
      }
      const std::uint32_t base = std::min(byCopy_.cost[k], byLiterals_[k].cost);
      const bool copyEnds = byCopy_.cost[k] < kUnreached;
      std::size_t count = finder_.find(start + k, end, matches_.data(),
                                       copyEnds ? kDeepChainDepth : kLongChainDepth);
      count = withRepeatedDistance(start, k, end, count);
      // Where a copy ends, one from afar that it broke off may go on.
      if (copyEnds) {
        for (const std::uint32_t distance : farDistances_) {
          count = withDistance(start + k, end, distance, count, kNiceLength);
        }
      }
      if (count == 0) {
        // Where nothing repeats, look at fewer and fewer positions.
        idle_ = std::min(++misses_ / kMissesPerStride, kLongestStride);
        arriveByLiteral(k++);
        continue;
      }
      misses_ = 0;
      const Match longest = matches_[count - 1];
      rememberFar(longest);
      std::size_t covered = kMinCopy - 1;
      for (std::size_t i = 0; i < count; ++i) {
        arriveByCopies(k, base, covered + 1, matches_[i]);
        covered = matches_[i].length;
      }
      arriveByEarlierStart(start, k, longest);
      if (longest.length >= kNiceLength) {
        // Weighed again from its end, where the next copy begins.
        worthLooking_[k + longest.length] = 1;
        for (std::size_t skipped = 1; skipped < longest.length; ++skipped) {
          finder_.skip(start + k + skipped);
        }
        takenTo = k + longest.length;
        k += longest.length;
        continue;
      }
      markWorthLooking(k, longest);
      arriveByLiteral(k++);
    }
    return emit(start, std::max(span, takenTo), reach, writer);
  }

 private:
  // The cheapest way found to a position: by a copy (its length and distance)
  // or by literals (how many, back to where they began).
  struct Arrival {
    std::uint32_t cost;
    std::uint32_t length;
    std::uint32_t distance;
  };
  struct Copy {
    std::size_t at;
    std::size_t length;
    std::size_t distance;
  };

  // Long copies from afar, as from the row above, go on where the row does:
  // their distances are tried again, as the finder's chains pass over the
  // runs of one pixel that such copies begin in.
  void rememberFar(Match longest) {
    if (longest.length < kFarLength || longest.distance < 16) return;
    if (std::find(farDistances_.begin(), farDistances_.end(), longest.distance) !=
        farDistances_.end()) {
      return;
    }
    std::copy_backward(farDistances_.begin(), farDistances_.end() - 1, farDistances_.end());
    farDistances_.front() = longest.distance;
  }

  // The positions from k on where a copy that follows the longest match at k
  // may begin.
  void markWorthLooking(std::size_t k, Match longest) {
    const auto endAndBefore = [&](std::size_t end) {
      worthLooking_[end - 1] = 1;
      worthLooking_[end] = 1;
    };
    endAndBefore(k + longest.length);
    if (longest.length > 10 && longest.distance <= 1024) endAndBefore(k + 10);
  }

  // The copy that reached k, or the one before the literals that reached k,
  // may go on from the same distance farther than any match found: a copy cut
  // at the longest length, or one pixel changed in a repeat.
  std::size_t withRepeatedDistance(std::size_t start, std::size_t k, std::size_t end,
                                   std::size_t count) {
    std::size_t at = k;
    if (byCopy_.cost[k] > byLiterals_[k].cost) {
      if (byLiterals_[k].cost >= kUnreached) return count;
      // Literals that began in the last block follow its last copy.
      at = k - std::min<std::size_t>(k, byLiterals_[k].length);
    }
    // Only long copies are likely to go on: short ones mostly end where their
    // repeat ends.
    if (at == 0 || byCopy_.length[at] >= kNiceLength) {
      count = withDistance(start + k, end, byCopy_.distance[at], count);
    }
    // After a run of a few bytes, the copy before it may go on too.
    const std::size_t before = at - byCopy_.length[at];
    if (byCopy_.distance[at] < 16 && at != 0 && before != 0 && byCopy_.length[at] < at &&
        byCopy_.cost[before] <= byLiterals_[before].cost) {
      count = withDistance(start + k, end, byCopy_.distance[before], count);
    }
    return count;
  }

  // Adds the match from distance behind pos if it is longer than those found
  // and at least shortest long.
  std::size_t withDistance(std::size_t pos, std::size_t end, std::uint32_t distance,
                           std::size_t count, std::size_t shortest = kMinCopy) {
    if (distance == 0 || distance > pos) return count;
    const std::size_t best =
        std::max(count == 0 ? kMinCopy - 1 : std::size_t{matches_[count - 1].length}, shortest - 1);
    const std::size_t limit = std::min(kMaxCopy, end - pos);
    if (best >= limit) return count;
    const std::uint8_t* here = data_.data() + pos;
    const std::size_t length = matchLength(here - distance, here, limit);
    if (length <= best || !copyFits(length, distance)) return count;
    matches_[count] = {static_cast<std::uint32_t>(length), distance};
    return count + 1;
  }

  // The longest match at k may begin earlier, where the bytes before k also
  // repeat from as far behind, as a run of one value does in the row above:
  // copies from there reach past k in one command.
  void arriveByEarlierStart(std::size_t start, std::size_t k, Match longest) {
    const std::uint8_t* here = data_.data() + start + k;
    const std::size_t room = std::min({k, kMaxCopy - longest.length, start + k - longest.distance});
    std::size_t back = 0;
    while (back < room && here[-1 - static_cast<std::ptrdiff_t>(back)] ==
                              here[-1 - static_cast<std::ptrdiff_t>(back + longest.distance)]) {
      ++back;
    }
    if (back == 0) return;
    const std::size_t from = k - back;
    const std::uint32_t base = std::min(byCopy_.cost[from], byLiterals_[from].cost);
    if (base >= kUnreached) return;
    arriveByCopies(from, base, std::max(back + 1, kMinCopy),
                   {static_cast<std::uint32_t>(longest.length + back), longest.distance});
  }

  // Arrivals by copying from lengths on to the whole match from k, each in
  // the smallest form that holds it.
  void arriveByCopies(std::size_t k, std::uint32_t base, std::size_t from, Match match) {
    std::size_t length = from;
    const auto arriveUpTo = [&](std::size_t last, std::uint32_t cost) {
      if (length > last) return;
      byCopy_.arrive(k, length, last, base + cost, match.distance);
      length = last + 1;
    };
    if (match.distance <= 1024) arriveUpTo(std::min<std::size_t>(10, match.length), 2);
    length = std::max<std::size_t>(length, 4);
    if (match.distance <= 16384) arriveUpTo(std::min<std::size_t>(67, match.length), 3);
    length = std::max<std::size_t>(length, 5);
    arriveUpTo(match.length, 4);
  }

  // One more literal after k: either the literals that reached k go on, or
  // new ones begin behind the copy that reached k.
  void arriveByLiteral(std::size_t k) {
    Arrival best{kUnreached, 0, 0};
    if (byLiterals_[k].cost < kUnreached) {
      const std::size_t run = byLiterals_[k].length;
      // A run that began in the last block costs here only what it adds.
      const std::uint32_t base = run > k ? 0 - literalCost(run - k) : byCopy_.cost[k - run];
      best = {base + literalCost(run + 1), static_cast<std::uint32_t>(run + 1), 0};
    }
    if (byCopy_.cost[k] < kUnreached && byCopy_.cost[k] + literalCost(1) <= best.cost) {
      best = {byCopy_.cost[k] + literalCost(1), 1, 0};
    }
    byLiterals_[k + 1] = best;
  }

  // Walks back from the block's end along the cheapest arrivals and writes
  // the copies met, front to back.
  std::size_t emit(std::size_t start, std::size_t span, std::size_t reach, CommandWriter& writer) {
    copies_.clear();
    std::size_t k = span;
    // Where the block ends is reached one way or the other, unless a copy
    // taken whole from just before it reaches farther (from three bytes on).
    while (k < reach && byCopy_.cost[k] >= kUnreached && byLiterals_[k].cost >= kUnreached) ++k;
    bool mustBeCopy = false;
    if (byCopy_.cost[k] <= byLiterals_[k].cost) {
      // The copy that ends the block, as far as it goes on.
      const std::size_t from = k - byCopy_.length[k];
      const std::uint32_t distance = byCopy_.distance[k];
      while (k < reach && k + 1 - from <= kMaxCopy && byCopy_.cost[k + 1] < kUnreached &&
             byCopy_.length[k + 1] == k + 1 - from && byCopy_.distance[k + 1] == distance) {
        ++k;
      }
      mustBeCopy = true;
    }
    const std::size_t stop = k;
    while (k > 0) {
      if (mustBeCopy || byCopy_.cost[k] <= byLiterals_[k].cost) {
        const std::size_t length = byCopy_.length[k];
        const std::size_t distance = byCopy_.distance[k];
        k -= length;
        copies_.push_back({k, length, distance});
        mustBeCopy = false;
      } else {
        k -= std::min<std::size_t>(k, byLiterals_[k].length);
        mustBeCopy = true;
      }
    }
    for (auto copy = copies_.rbegin(); copy != copies_.rend(); ++copy) {
      writer.copy(start + copy->at, copy->length, copy->distance);
    }
    // The last copy's distance, which the next block tries first.
    if (!copies_.empty()) lastDistance_ = static_cast<std::uint32_t>(copies_.front().distance);
    return start + stop;
  }

  ByteSpan data_;
  MatchFinder finder_;
  std::size_t misses_ = 0;          // positions looked at in a row without a match
  std::size_t idle_ = 0;            // positions to pass before looking again
  std::uint32_t lastDistance_ = 0;  // of the last copy of the last block
  CopyArrivals byCopy_;
  std::vector<Arrival> byLiterals_;
  std::vector<std::uint8_t> worthLooking_;  // bool, as a byte is quicker to mark
  std::vector<Match> matches_;
  std::vector<Copy> copies_;
  std::array<std::uint32_t, 4> farDistances_{};  // newest first; 0 where none yet
};

void writeHeader(common::ByteWriter& out, std::size_t length) {
  out.u8(0x10);
  out.u8(0xFB);
  out.u24be(static_cast<std::uint32_t>(length));
}

// The bound of every stream encodeRefPack writes: literal runs alone.
std::size_t literalStreamSize(std::size_t length) {
  return kHeaderSize + literalCost(length) + 1;
}

ByteVector literalStream(ByteSpan data) {
  common::ByteWriter out(literalStreamSize(data.size()));
  writeHeader(out, data.size());
  CommandWriter writer(data, out);
  writer.stop();
  return out.take();
}

}  // namespace

common::Result<ByteVector> encodeRefPack(ByteSpan data) {
  if (data.size() > kMaxLength) {
    return common::fail("RefPack output exceeds its 24-bit length capacity");
  }
  common::ByteWriter out(data.size() / 2 + kHeaderSize + 1);
  writeHeader(out, data.size());
  CommandWriter writer(data, out);
  Parser parser(data);
  for (std::size_t start = 0; start < data.size();) start = parser.parse(start, writer);
  writer.stop();
  // Where nothing repeats, literals split at block ends and after each fresh
  // start of the parse can take a command byte more than literals alone.
  if (out.size() > literalStreamSize(data.size())) return literalStream(data);
  return out.take();
}

common::Result<ByteVector> encodeRefPackAs(ByteSpan data, std::uint16_t type) {
  if (!isRefPackType(type)) return common::fail("expected a RefPack stream type");
  auto encoded = encodeRefPack(data);
  if (!encoded || type == kPlainType) return encoded;
  return framedStream(type, data.size(), ByteSpan(*encoded).subspan(kHeaderSize), "RefPack");
}

std::size_t refPackBound(std::size_t length) {
  return literalStreamSize(length);
}

}  // namespace resources
