#include "validation/car.hpp"

namespace validation {

common::Result<Report> Check(std::string_view, const viv::File&, std::int64_t) {
  return common::fail("validation is not available in this version of trakker");
}

common::Status checkFedata(common::ByteSpan) {
  return {};
}

bool isFedata(std::string_view) {
  return false;
}

std::string reportJSON(const Report&) {
  return {};
}

}  // namespace validation
