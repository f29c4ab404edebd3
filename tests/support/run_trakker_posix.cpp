// runTrakker and runProgram on POSIX systems: fork and exec with three pipes,
// served by poll.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "tests/support/test_support.hpp"

namespace testing_support {

namespace {

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

RunResult runTrakker(const std::vector<std::string>& args, std::string_view stdinData,
                     const std::filesystem::path& cwd) {
  return runProgram(TRAKKER_BINARY, args, stdinData, cwd);
}

// Blocks until the child has closed both its output streams and exited. A failed pipe, fork or
// poll throws, while a child that can't start shows up only as status 127.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     std::string_view stdinData, const std::filesystem::path& cwd) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  // Owns the characters that argv points into, so it must be complete before the pointers are
  // taken and must outlive the exec call.
  std::vector<std::string> argvStorage;
  argvStorage.push_back(program);
  argvStorage.insert(argvStorage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : argvStorage) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child must not keep in[1]: while any write end is open, reading its standard input would
    // never reach the end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);

  RunResult result;
  std::size_t written = 0;
  int inFd = in[1];
  // With nothing to send, closing at once gives the child end of file instead of a wait for input.
  if (stdinData.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = out[0];
  int errFd = err[0];
  // Unsent input doesn't keep the loop going; it ends once both output pipes are closed.
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int count = 0;
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    for (int i = 0; i < count; ++i) {
      // Any event counts, since poll reports POLLHUP and POLLERR unasked; the read or write below
      // then finds the end or the error.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t n = ::write(inFd, stdinData.data() + written, stdinData.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // A child that stops reading makes the write fail with EPIPE, as SIGPIPE is ignored; the
        // rest of the input is dropped without an error.
        if (n < 0 || written == stdinData.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      std::string& target = fds[i].fd == outFd ? result.out : result.err;
      if (n > 0) {
        target.append(buffer, static_cast<std::size_t>(n));
      } else {
        if (fds[i].fd == outFd) {
          closeQuietly(outFd);
          outFd = -1;
        } else {
          closeQuietly(errFd);
          errFd = -1;
        }
      }
    }
  }
  closeQuietly(inFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal maps to 128 plus its number as in a shell, so SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Returns the child's process id without waiting, so the caller has to reap it.
int startTrakker(const TempDir& dir, const std::vector<std::string>& args,
                 const std::filesystem::path& errPath) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Comes before the reopening, so a relative errPath lands inside dir.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    if (!std::freopen(errPath.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) {
      ::_exit(127);
    }
    std::vector<std::string> words = {TRAKKER_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace testing_support

#endif
