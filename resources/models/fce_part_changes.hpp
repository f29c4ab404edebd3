#pragma once

#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "resources/models/fce_metadata.hpp"

// Parts of a packed model project that no longer have their donor part's
// vertex or triangle count. Such a part still packs, but the donor's data that
// the OBJ files cannot carry no longer follows its elements one to one: its
// vertices take that of the nearest donor vertex, its triangles that of the
// donor triangle at the same place. An editor that splits vertices or drops
// triangles on its way causes this without the user changing anything.
namespace resources {

// One line per changed count, for a warning: parts is what metadata gave for
// the donor, packed the model rebuilt with them.
std::vector<std::string> fcePartCountChanges(const fceMetadata& metadata,
                                             const std::vector<fcePart>& parts,
                                             common::ByteSpan packed);

}  // namespace resources
