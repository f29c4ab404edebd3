#include <fmt/format.h>

#include "cmd/trakker/frame.hpp"
#include "cmd/trakker/process.hpp"

int main(int argc, char** argv) {
  const auto status = trakker::run(trakker::startProcess(argc, argv));
  std::fflush(stdout);
  if (!status) {
    fmt::print(stderr, "error: {}\n", status.error().message);
    return 1;
  }
  return 0;
}
