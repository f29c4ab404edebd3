#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "viv/viv.hpp"

namespace studio {

// The texture id that the game shows on each of the pages the model entry
// named model uses, by the game's naming of page images
// (resources::fceTexturePageImages), where the archive holds one that reads;
// other pages are left out.
std::map<std::uint32_t, std::string> pageTextures(const viv::File& archive, std::string_view model,
                                                  const std::set<std::uint32_t>& pages);

}  // namespace studio
