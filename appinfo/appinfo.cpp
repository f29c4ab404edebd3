/*
 * Holds the version text compiled in, "dev" unless the build defines TRAKKER_VERSION.
 */
#include "appinfo/appinfo.hpp"

#ifndef TRAKKER_VERSION
#define TRAKKER_VERSION "dev"
#endif

namespace appinfo {

const std::string_view Version = TRAKKER_VERSION;

}  // namespace appinfo
