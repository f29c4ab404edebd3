#pragma once

#include <cstdint>
#include <string>

#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/flags.hpp"
#include "common/error.hpp"
#include "viv/viv.hpp"

namespace trakker {

// The options --validate PROFILE and --max-texture-size N of one archive
// command, filled when its flags are parsed.
struct validationFlags {
  std::string& profile;
  std::int64_t& maxTextureSize;

  common::Status checkOptions() const;
  // Runs the profile on the archive, printing its issues on standard error;
  // fails when the archive does not pass. Does nothing without a profile.
  common::Status check(const viv::File& archive) const;
};

validationFlags addValidationFlags(FlagSet& flags);

common::Status vivValidate(const Words& args);

}  // namespace trakker
