// The conversion of FCE3 models: any bytes, and the same bytes made to look
// like an FCE3 header, either fail with one line or give a ZELK model that
// passes the FCE4 check with one part per FCE3 part, the counts of the parts'
// geometry and both shapes equal.
#include <algorithm>
#include <string>

#include "fuzz/fce3_shape.hpp"
#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce3_convert.hpp"
#include "resources/project/project.hpp"

namespace {

void convert(common::ByteSpan model) {
  const auto converted = resources::convertPreviousModel(model);
  if (!converted) {
    fuzz::require(!converted.error().message.empty() &&
                      converted.error().message.find('\n') == std::string::npos,
                  "a failed conversion gives one line");
    return;
  }
  fuzz::require(resources::Validate("fce", model, 0).has_value(),
                "only a model that passes its check converts");
  const common::ByteVector& out = converted->bytes;
  fuzz::require(resources::Validate("fce", out, 0).has_value() && !resources::isFCE3(out),
                "the converted model passes the FCE4 check");
  fuzz::require(resources::fceU32(out, resources::kFCEPartCount) ==
                    resources::fceU32(model, resources::kFCE3PartCount),
                "every part is converted");
  const std::uint32_t vertices = resources::fceU32(out, resources::kFCEVertexCount);
  const auto table = [&](std::size_t field) {
    const auto start = static_cast<std::size_t>(resources::fceTable(out, field));
    return common::ByteSpan(out).subspan(start, std::size_t{12} * vertices);
  };
  fuzz::require(std::ranges::equal(table(resources::kFCEVertexTable),
                                   table(resources::kFCEDamagedVertexTable)) &&
                    std::ranges::equal(table(resources::kFCENormalTable),
                                       table(resources::kFCEDamagedNormalTable)),
                "the damaged shape is the undamaged one");
  fuzz::require(!converted->report.converted.empty() && !converted->report.defaults.empty(),
                "the report says what was converted and chosen");
}

}  // namespace

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan input = fuzz::bytes(data, size);
  convert(input);
  if (size < resources::kFCE3HeaderSize) return;
  convert(fuzz::shapedAsFCE3(input));
}
