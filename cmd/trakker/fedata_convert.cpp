/*
 * Binds the shared loose-file conversion to the record converter, under group "fedata".
 */
#include "cmd/trakker/convert_file.hpp"
#include "fedata/previous_convert.hpp"

namespace trakker {

common::Status fedataConvert(const Words& args) {
  return convertLooseFile("fedata", args, fedata::convertPreviousRecord);
}

}  // namespace trakker
