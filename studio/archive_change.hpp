#pragma once

#include <functional>
#include <string>

#include "studio/car.hpp"
#include "studio/http_error.hpp"
#include "viv/layout.hpp"
#include "viv/viv.hpp"

namespace studio {

// Works on the archive as it is on the disk now; a failure writes nothing.
using ArchiveEdit = std::function<Reply<void>(viv::File& archive)>;

// Changes a car's archive in place, as every save of the studio does: under
// the car's save lock and the change lock that the command line takes too,
// edit works on the archive read afresh, the archive's bytes before are kept
// in the car's history, and the result replaces it in one atomic write,
// unless another program changed it meanwhile. The history tells what changed
// by caption, when given, and the entries that changed.
Reply<void> changeArchive(Car& car, const ArchiveEdit& edit, std::string caption = {});

// What replaces an archive's bytes, and what the history tells of it.
struct ArchiveBytes {
  viv::Layout layout;
  std::string change;
};
// Makes the new bytes from the archive's bytes now.
using ArchiveRewrite = std::function<Reply<ArchiveBytes>(const common::SharedBytes& current)>;

// What changeArchive does, for a save that makes the bytes itself: the whole
// archive of an earlier version put back as it was.
Reply<void> rewriteArchive(Car& car, const ArchiveRewrite& rewrite);

// Puts the version of that id of the car's history back, byte for byte; the
// archive it replaces goes into the history, so that this too can be undone.
Reply<void> restoreArchive(Car& car, std::string_view id);
// {"versions": [{"id", "time", "change", "size"}]}, newest first.
std::string historyJSON(const Car& car);

}  // namespace studio
