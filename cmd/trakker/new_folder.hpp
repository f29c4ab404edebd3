#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace trakker {

// The output folder of an extraction, made with its parents. Unless kept, it
// goes again when the object goes, with the parents made for it and the empty
// folders inside it, so that a failed extraction leaves no folder behind; a
// folder that still holds a file stays.
class NewFolder {
 public:
  static common::Result<NewFolder> make(const std::string& path);
  ~NewFolder();
  NewFolder(NewFolder&& other) noexcept;
  NewFolder& operator=(NewFolder&&) = delete;
  NewFolder(const NewFolder&) = delete;
  NewFolder& operator=(const NewFolder&) = delete;

  // The work succeeded: the folder stays.
  void keep() { made_.clear(); }

 private:
  NewFolder() = default;
  // The folders that did not exist before, the deepest first.
  std::vector<std::filesystem::path> made_;
};

}  // namespace trakker
