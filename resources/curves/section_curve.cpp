// "curve": every byte of an engine curve as one integer of a JSON array.
#include <cstddef>
#include <cstdint>

#include "resources/project/section_encodings.hpp"
#include "resources/project/section_json.hpp"

namespace resources {

// Writes one number per byte in order, so an array index is also the byte's offset in the curve:
// bytes 0, 128, 255 become 0, 128, 255. An empty curve gives an empty array.
common::Result<common::ByteVector> exportCurve(common::ByteSpan data) {
  common::JsonWriter writer;
  writer.beginArray();
  for (const std::uint8_t value : data) writer.unsignedNumber(value);
  writer.endArray();
  return finishDocument(writer);
}

// Gives one byte per element and stops at the first bad one, naming its index. The array's length
// is not checked here, and an empty array gives no bytes.
common::Result<common::ByteVector> importCurve(common::ByteSpan json) {
  const auto document = readSectionJSON(json);
  if (!document) return std::unexpected(document.error());
  if (!document->is_array()) {
    return common::failf("expected an array of curve values, found {}", describe(*document));
  }
  common::ByteVector out;
  out.reserve(document->size());
  for (std::size_t index = 0; index < document->size(); ++index) {
    const sectionJSON& value = (*document)[index];
    // The unsigned test must come first, because is_number_integer is also true for unsigned
    // numbers. A fraction such as 1.0 is neither and is refused below.
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      // The range is checked before the cast, which would turn 256 into 0.
      if (number > 255)
        return common::failf("curve value {} at {} is outside 0..255", number, index);
      out.push_back(static_cast<std::uint8_t>(number));
    } else if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      // Only "-0" is a signed integer in range.
      if (number != 0)
        return common::failf("curve value {} at {} is outside 0..255", number, index);
      out.push_back(0);
    } else {
      return common::failf("curve value at {}: expected an integer, found {}", index,
                           describe(value));
    }
  }
  return out;
}

}  // namespace resources
