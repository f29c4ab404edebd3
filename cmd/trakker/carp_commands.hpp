#pragma once

#include <memory>
#include <string>

#include "cmd/trakker/commands.hpp"
#include "common/change_lock.hpp"
#include "common/error.hpp"
#include "resources/performance/carp.hpp"
#include "viv/viv.hpp"

namespace trakker {

common::Status carpShow(const Words& args);
common::Status carpSet(const Words& args);
common::Status carpFields(const Words& args);
// The JSON exchange of performance data.
common::Status carpExport(const Words& args);
common::Status carpImport(const Words& args);

// A car's performance data being worked on, inside an archive or as a loose
// file.
struct carpTarget {
  std::string path;
  // Null for a loose file.
  std::shared_ptr<viv::File> archive;
  // The stored entry name; empty for a loose file.
  std::string entry;
  resources::carp::File file;

  // Replaces output, which lock guards.
  common::Status save(const std::string& output, const common::ChangeLock& lock) const;
};

// The archive's carp.txt entry, or the loose file; written is the file the
// command is going to write, empty when it writes none.
common::Result<carpTarget> loadCarp(const std::string& path, const std::string& written);

}  // namespace trakker
