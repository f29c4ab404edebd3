#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

#include "cmd/trakker/frame.hpp"
#include "cmd/trakker/output.hpp"
#include "cmd/trakker/process.hpp"
#include "common/file_io.hpp"

namespace {

// Whatever a library throws ends the command like any other failure.
common::Status runCaught(int argc, char** argv) {
  try {
    return trakker::run(trakker::startProcess(argc, argv));
  } catch (const std::bad_alloc&) {
    return common::fail("out of memory");
  } catch (const std::exception& failure) {
    return common::fail(failure.what());
  } catch (...) {
    return common::fail("unexpected failure");
  }
}

// A command whose output did not arrive has failed, even when its work is done.
common::Status flushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return common::failf("write: {}", common::systemErrorText(errno != 0 ? errno : EIO));
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  auto status = runCaught(argc, argv);
  if (auto flushed = flushStandardOutput(); status && !flushed) status = flushed;
  if (!status) {
    trakker::writeStderrLine("error: ", status.error().message);
    return 1;
  }
  return 0;
}
