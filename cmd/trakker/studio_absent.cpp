// The studio of a build without it: the libFuzzer build, whose libc++ cannot
// link the server library that Debian builds for libstdc++. That build's
// program only makes the fuzz targets' seeds.
#include "cmd/trakker/commands.hpp"

namespace trakker {

common::Status studioCommand(const Words&) {
  return common::fail("this build of trakker has no studio");
}

}  // namespace trakker
