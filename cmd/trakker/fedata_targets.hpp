#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/change_lock.hpp"
#include "common/error.hpp"
#include "fedata/fedata.hpp"
#include "viv/viv.hpp"

namespace trakker {

// One fedata record being worked on, inside an archive or as a loose file.
struct target {
  std::string path;
  // Shared by every target loaded from the same archive; null for a loose file.
  std::shared_ptr<viv::File> archive;
  // The record's stored entry name; empty for a loose file.
  std::string entry;
  fedata::File file;

  // Replaces output, which lock guards.
  common::Status save(const std::string& output, const common::ChangeLock& lock) const;
};

// Help text of the -lang flag of the fedata commands.
inline constexpr const char* kLangHelp =
    "fedata language extension or all (default: first available)";

// An input is an archive exactly when it begins with the archive magic.
bool isArchive(common::ByteSpan bytes);
bool meansAllLanguages(std::string_view lang);

// written is the file the command is going to write, empty when it writes none.
common::Result<target> loadTarget(const std::string& path, std::string_view entry,
                                  std::string_view lang, const std::string& written);
common::Result<std::vector<target>> loadTargets(const std::string& path, std::string_view entry,
                                                std::string_view lang, const std::string& written);
// Writes all targets, which come from one archive, in one write of output,
// which lock guards.
common::Status saveTargets(const std::vector<target>& targets, const std::string& output,
                           const common::ChangeLock& lock);

}  // namespace trakker
