// BackgroundTrakker on POSIX systems: fork and exec with its standard output
// on a pipe; on Linux the child asks to be killed when the test dies.
#ifndef _WIN32

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/background_process.hpp"

namespace testing_support {

namespace {

constexpr int kLineWaitMilliseconds = 30000;

}  // namespace

// The child's pid stays valid until waitpid has collected it; ended records that moment, and
// status means something only after it.
struct BackgroundTrakker::Process {
  pid_t pid = -1;
  int out = -1;
  int status = -1;
  bool ended = false;

  // Waits up to the given time for the child to end.
  bool wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended) {
      int raw = 0;
      const pid_t done = ::waitpid(pid, &raw, WNOHANG);
      if (done == pid) {
        ended = true;
        // An exit with code 3 gives 3; a child that died from a signal has no exit code and gives
        // -1.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  void kill() {
    // Once the child is collected the system may give its pid to another process, which a late
    // SIGKILL would hit.
    if (ended) return;
    ::kill(pid, SIGKILL);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ended = true;
    status = -1;
  }
};

BackgroundTrakker::BackgroundTrakker(const std::vector<std::string>& args,
                                     const std::filesystem::path& cwd)
    : process_(std::make_unique<Process>()) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> words = {TRAKKER_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Built before fork, so the child allocates nothing between fork and exec; the pointers refer
  // into words, which must not change afterwards.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl. If the test died before it, the
    // child already has another parent and must leave by itself.
    if (::getppid() != parent) ::_exit(127);
#endif
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  (void)parent;
  ::close(out[1]);
  process_->pid = pid;
  process_->out = out[0];
}

BackgroundTrakker::~BackgroundTrakker() {
  process_->kill();
  ::close(process_->out);
}

std::string BackgroundTrakker::firstLine() {
  std::string line;
  // One deadline for the whole line, so slow single bytes cannot extend the wait.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineWaitMilliseconds);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd ready{process_->out, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check. A closed pipe counts as
    // ready, and the read below then returns 0, which drops any unfinished line.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char c = 0;
    // One byte at a time: nothing after the line is taken from the pipe.
    if (::read(process_->out, &c, 1) != 1) return {};
    line += c;
  }
  line.pop_back();
  return line;
}

int BackgroundTrakker::interrupt() {
  if (!process_->ended) ::kill(process_->pid, SIGINT);
  // After 20 seconds without an end the child is killed, which sets status to -1. A second call
  // finds ended set and returns the same status.
  if (!process_->wait(std::chrono::seconds(20))) process_->kill();
  return process_->status;
}

int BackgroundTrakker::pid() const {
  return process_->pid;
}

}  // namespace testing_support

#endif
