#include "studio/archive_change.hpp"

#include <mutex>

#include "common/atomic_write.hpp"
#include "common/change_lock.hpp"

namespace studio {

Reply<void> changeArchive(Car& car, const ArchiveEdit& edit) {
  const std::lock_guard hold(car.saving);
  const auto lock = common::ChangeLock::take(car.path);
  if (!lock) return httpError(409, lock.error().message);
  // Read whole, not mapped: the file is about to be replaced.
  auto read = readArchive(car.path);
  if (!read) return std::unexpected(read.error());
  viv::File archive = **read;
  if (auto edited = edit(archive); !edited) return edited;
  const auto layout = archive.Canonical();
  if (!layout) return httpError(500, layout.error().message);
  if (auto written = common::replaceLockedFile(*lock, car.path, layout->spans()); !written) {
    return httpError(500, written.error().message);
  }
  return {};
}

}  // namespace studio
