#pragma once

// Small helpers of the resource project tests: text fixtures as bytes and
// back, and a resource extracted into its project files.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/bytes.hpp"
#include "resources/project/project.hpp"

namespace testing_support {

inline common::ByteVector bytesOf(std::string_view text) {
  return common::ByteVector(text.begin(), text.end());
}

inline std::string text(const common::ByteVector& bytes) {
  return std::string(common::asText(bytes));
}

// The project files of a resource; none, with a test failure, when it does
// not extract.
inline resources::files extractProject(std::string_view format, const std::string& resource) {
  auto projectFiles = resources::Extract(format, bytesOf(resource));
  EXPECT_TRUE(projectFiles) << projectFiles.error().message;
  return projectFiles ? *projectFiles : resources::files{};
}

}  // namespace testing_support
