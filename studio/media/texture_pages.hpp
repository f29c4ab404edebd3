#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "viv/viv.hpp"

namespace studio {

// The texture id that the game shows on each of the pages a model uses,
// where the archive names one; pages it does not name are left out.
std::map<std::uint32_t, std::string> pageTextures(const viv::File& archive,
                                                  const std::set<std::uint32_t>& pages);

}  // namespace studio
