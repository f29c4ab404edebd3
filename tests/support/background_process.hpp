#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The real trakker binary running beside the test, such as a server. It
// cannot outlive the test program: it is ended when the object goes, and the
// system ends it when the test program dies.
class BackgroundTrakker {
 public:
  // Starts trakker with the given words in folder cwd (the test's when empty).
  explicit BackgroundTrakker(const std::vector<std::string>& args,
                             const std::filesystem::path& cwd = {});
  ~BackgroundTrakker();
  BackgroundTrakker(const BackgroundTrakker&) = delete;
  BackgroundTrakker& operator=(const BackgroundTrakker&) = delete;

  // The first line of its standard output, without the line feed; empty when
  // it ended or said nothing within the time the line is waited for.
  std::string firstLine();
  // Asks it to end as Ctrl+C would (POSIX: SIGINT) and gives its exit status,
  // -1 when it had to be killed. On Windows it is killed at once.
  int interrupt();
#ifndef _WIN32
  // Its process id, for signals and /proc.
  int pid() const;
#endif

 private:
  struct Process;
  std::unique_ptr<Process> process_;
};

}  // namespace testing_support
