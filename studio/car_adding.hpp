#pragma once

#include <optional>
#include <string>

#include "common/bytes.hpp"
#include "studio/http_error.hpp"
#include "studio/installation.hpp"
#include "studio/request_guard.hpp"

namespace studio {

// What the page chose for a car whose serial or car ID another car has.
struct CarIdentity {
  std::optional<std::string> serial;
  std::optional<std::string> carId;
};

// Adds the archive to the installation as a new car: checked with the car
// profile, its serial and car ID set in every language's record to those
// given, and written into the next free carNN folder of the installation's
// first car folder. An archive the profile refuses is a 422 error with the
// "issues"; a serial or car ID that another car has, a 409 error with the
// "offer" of a free serial and car ID. Nothing is written then. Answers
// {"folder", "key", "serial", "car_id"}.
Reply<std::string> addCar(Installation& installation, common::ByteSpan archive,
                          const CarIdentity& identity);

}  // namespace studio
