/*
 * Converts a loose performance file by passing convertPrevious to convertLooseFile as the
 * conversion step.
 */
#include "resources/performance/carp_convert.hpp"
#include "cmd/trakker/convert_file.hpp"

namespace trakker {

common::Status carpConvert(const Words& args) {
  return convertLooseFile("carp", args, resources::carp::convertPrevious);
}

}  // namespace trakker
