// VIV archives: whatever Read accepts, Bytes writes in the canonical layout,
// and Read of that gives the same names and data in the same order.
#include <algorithm>
#include <ranges>

#include "common/byte_reader.hpp"
#include "fuzz/fuzz_target.hpp"
#include "viv/viv.hpp"

namespace {

// Entries may all point at the same large range, so the canonical layout of a
// small file can be far larger than the file (up to the format's 2 GiB).
// Writing such archives only tests memcpy; the round trip skips them.
constexpr std::uint64_t kMaxWrittenPerInputByte = 64;

// Find matches entries by name, so the first match of every name stands at
// or before the entry; only the first entries are looked up, as each lookup
// walks the directory.
constexpr std::size_t kLookedUp = 64;

bool sameEntries(const viv::File& left, const viv::File& right) {
  return std::ranges::equal(left.Entries, right.Entries, [](const auto& a, const auto& b) {
    return a.Name == b.Name && std::ranges::equal(a.Data, b.Data);
  });
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto archive = viv::Read(fuzz::bytes(data, size));
  if (!archive) return;
  const auto& entries = archive->Entries;
  viv::File copy = *archive;
  for (std::size_t i = 0; i < std::min(entries.size(), kLookedUp); ++i) {
    const auto found = archive->Find(entries[i].Name);
    fuzz::require(found && *found <= i, "Find finds every entry's name at or before it");
    fuzz::require(!copy.Add(entries[i].Name, {}), "Add refuses a present name");
  }

  std::uint64_t written = 16;
  for (const viv::Entry& entry : entries) written += entry.Name.size() + 9 + entry.Data.size();
  if (written > kMaxWrittenPerInputByte * (size + 1)) return;

  const auto bytes = archive->Bytes();
  const bool emptyName = std::ranges::any_of(entries, [](const auto& e) { return e.Name.empty(); });
  fuzz::require(bytes.has_value() != emptyName, "Bytes fails exactly on an empty name");
  if (!bytes) return;
  fuzz::require(bytes->size() == written, "Bytes writes header, directory and data, no more");
  fuzz::require(common::ByteReader(*bytes).from(4).u32be() == written,
                "the header holds the total size");

  const auto again = viv::Read(*bytes);
  fuzz::require(again.has_value(), "Read accepts what Bytes wrote");
  fuzz::require(sameEntries(*archive, *again), "the round trip keeps names, data and order");
  const auto rewritten = again->Bytes();
  fuzz::require(rewritten && *rewritten == *bytes, "the canonical layout is written unchanged");
}
