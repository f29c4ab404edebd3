// PT headers: parsePT answers for any bytes and any start and end (taken from
// the input's first bytes); what it accepts has one to sixteen streams, named
// after the first, whose values lie inside the header in their stated width,
// and ends behind its end key within the limit. A stream's loop, where it
// has one, lies within its samples.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "resources/sound/bnk.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const common::ByteSpan input = fuzz::bytes(data, size).subspan(2);
  // start and end as offsets into the rest, possibly outside it.
  const std::int64_t start = static_cast<std::int64_t>(data[0]) - 8;
  const std::int64_t end = static_cast<std::int64_t>(input.size()) - data[1] + 16;
  const auto streams = resources::parsePT(input, start, end, "sample_007");
  const auto header = resources::parsePTHeader(input, start, end, "sample_007");
  fuzz::require(header.has_value() == streams.has_value(), "both readers agree");
  if (!streams) {
    fuzz::require(!streams.error().message.empty(), "an error has a message");
    fuzz::require(header.error().message == streams.error().message, "with the same message");
    return;
  }
  const auto limit = std::min<std::int64_t>(end, static_cast<std::int64_t>(input.size()));
  fuzz::require(header->streams == *streams && header->end > start + 4 && header->end <= limit &&
                    input[static_cast<std::size_t>(header->end - 1)] == 0xFF,
                "the header ends behind its end key, inside the limit");
  fuzz::require(!streams->empty() && streams->size() <= 16, "one to sixteen streams");
  fuzz::require((*streams)[0].name == "sample_007", "the first stream has the given name");
  for (std::size_t i = 1; i < streams->size(); ++i) {
    fuzz::require((*streams)[i].name == "sample_007_alt" + std::to_string(i),
                  "alternate streams are numbered");
  }
  for (const resources::audioStream& stream : *streams) {
    const auto loop = resources::streamLoop(stream);
    const std::int64_t frames = resources::streamProperty(stream, resources::kPTSampleCount).value;
    fuzz::require(!loop || (loop->start >= 0 && loop->start <= loop->end && loop->end < frames),
                  "a loop lies within the samples");
    for (const auto& [key, value] : stream.fields) {
      fuzz::require(key < 0xFC && value.width >= 0 && value.width <= 4 &&
                        value.position >= start + 4 && value.position + value.width <= limit &&
                        value.value < (std::int64_t{1} << (8 * value.width)),
                    "a value lies inside the header in its width");
    }
  }
}
