// trakker studio: the web page for an installation, served until interrupted.
#include <cstdio>
#include <string>

#include "cmd/trakker/command_table.hpp"
#include "cmd/trakker/commands.hpp"
#include "cmd/trakker/flags.hpp"
#include "cmd/trakker/output.hpp"
#include "studio/server.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <atomic>

#include "common/windows_text.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "common/file_io.hpp"

extern char** environ;
#endif

namespace trakker {

namespace {

void cannotOpenBrowser(const std::string& reason) {
  warn("could not open a browser (" + reason + "); open the address above in one");
}

#ifdef _WIN32

std::atomic<studio::Server*> interrupted{nullptr};

BOOL WINAPI onConsoleEvent(DWORD) {
  if (studio::Server* server = interrupted.load()) server->stop();
  return TRUE;
}

void openBrowser(const std::string& url) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", common::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) cannotOpenBrowser("the shell refused it");
}

common::Status serveUntilInterrupted(studio::Server& server) {
  interrupted = &server;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  auto served = server.run();
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  interrupted = nullptr;
  return served;
}

#else

// The signals that end the studio, taken by sigwait rather than a handler.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// xdg-open without a shell, its output kept off the studio's own; it is
// waited for on a thread of its own so that a failure can still be told.
void openBrowser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return cannotOpenBrowser("xdg-open: " + common::systemErrorText(failed));
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) cannotOpenBrowser("xdg-open failed");
  }).detach();
}

// Serves on a thread of its own while this one waits for SIGINT or SIGTERM,
// which every thread has blocked since the start of the command.
common::Status serveUntilInterrupted(studio::Server& server) {
  common::Status served;
  std::thread serving([&] {
    served = server.run();
    // A server that ended by itself wakes the wait below.
    if (!served) ::kill(::getpid(), SIGTERM);
  });
  const sigset_t signals = stopSignals();
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  server.stop();
  serving.join();
  return served;
}

#endif

}  // namespace

common::Status studioCommand(const Words& args) {
  FlagSet flags("studio");
  const std::int64_t& port =
      flags.integer("port", 0, "port on 127.0.0.1 to listen on (default: one the system chooses)");
  const bool& noBrowser = flags.boolean("no-browser", false, "do not open a browser");
  const auto positional = parseWords(flags, args, 0, 1, commandUsage("studio"));
  if (!positional) return std::unexpected(positional.error());
  if (port < 0 || port > 65535) return common::failf("-port {} is not a port number", port);
#ifndef _WIN32
  // Blocked before any thread starts, so that every thread inherits it; taken
  // even when the shell started the command with them ignored.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
#endif

  const std::string root = positional->empty() ? "." : (*positional)[0];
  auto server = studio::Server::open(root, static_cast<int>(port));
  if (!server) return std::unexpected(server.error());
  const std::string url = (*server)->url();
  if (auto printed = writeStdout("trakker studio: " + url + "\n"); !printed) return printed;
  std::fflush(stdout);
  if (!noBrowser) openBrowser(url);
  return serveUntilInterrupted(**server);
}

}  // namespace trakker
