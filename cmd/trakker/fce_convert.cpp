/*
 * Binds the shared loose-file conversion to the model converter, under group "fce".
 */
#include "cmd/trakker/convert_file.hpp"
#include "resources/models/fce3_convert.hpp"

namespace trakker {

common::Status fceConvert(const Words& args) {
  return convertLooseFile("fce", args, resources::convertPreviousModel);
}

}  // namespace trakker
