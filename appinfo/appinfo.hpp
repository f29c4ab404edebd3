#pragma once

#include <string>
#include <string_view>

namespace appinfo {

// The project's version, as its build definition states it.
extern const std::string_view Version;
// The abbreviated commit the program was built from; empty when it was built
// outside a git checkout.
extern const std::string_view Commit;

// What "trakker version" shows after the program name: the version and, when
// known, the commit, as "0.9.0 (commit 0123456789ab)".
std::string VersionText();

}  // namespace appinfo
