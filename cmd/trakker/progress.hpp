#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace trakker {

// How far a long piece of work has come, as one line on standard error that
// rewrites itself: "extracting 1024/4096 entries". Shown only when standard
// error is a terminal, never in pipes or files, and only once the work has run
// for about a second; the line is cleared when the work ends.
class ProgressLine {
 public:
  ProgressLine(std::string verb, std::uint64_t total, std::string unit);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(std::uint64_t done);
  // For work whose total is known only once it has begun.
  void update(std::uint64_t done, std::uint64_t total);

 private:
  std::string verb_;
  std::uint64_t total_;
  std::string unit_;
  bool terminal_;
  std::size_t shown_ = 0;  // the length of the line on the terminal
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace trakker
