#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/trakker/frame.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto status = trakker::run(args);
  std::fflush(stdout);
  if (!status) {
    fmt::print(stderr, "error: {}\n", status.error().message);
    return 1;
  }
  return 0;
}
