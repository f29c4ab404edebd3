/*
 * Supplies the version, "dev" unless the build defines TRAKKER_VERSION, and joins it with the
 * commit for display.
 */
#include "appinfo/appinfo.hpp"

#ifndef TRAKKER_VERSION
#define TRAKKER_VERSION "dev"
#endif

namespace appinfo {

const std::string_view Version = TRAKKER_VERSION;

std::string VersionText() {
  std::string text(Version);
  if (!Commit.empty()) text.append(" (commit ").append(Commit).append(")");
  return text;
}

}  // namespace appinfo
