#include "common/fatal_signals.hpp"

#ifndef _WIN32

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string_view>

#include "common/quote.hpp"

namespace common::fatal {

namespace {

// Paths longer than a slot holds are cut; the message stays one line.
constexpr std::size_t kTextSize = 1024;

struct MappingSlot {
  std::atomic<bool> used{false};
  const void* begin = nullptr;
  std::size_t size = 0;
  std::size_t messageLength = 0;
  char message[kTextSize]{};
};

struct TemporarySlot {
  std::atomic<bool> used{false};
  char path[kTextSize]{};
};

// Zero before the program starts, so that no page of them is touched at
// start-up but by a command that uses them.
constinit std::array<MappingSlot, 64> mappings{};
constinit std::array<TemporarySlot, 8> temporaries{};

std::size_t copyText(char* out, std::size_t room, std::string_view text) {
  const std::size_t length = std::min(text.size(), room);
  std::memcpy(out, text.data(), length);
  return length;
}

void removeTemporaries() {
  for (TemporarySlot& slot : temporaries) {
    // The result is ignored, so a path that is already gone doesn't keep the rest from being
    // removed.
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
}

void writeText(const char* text, std::size_t length) {
  while (length > 0) {
    // One write may take only part of the text, so the loop goes on from there; an error ends it,
    // as nothing more can be reported.
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

void onBusError(int, siginfo_t* info, void*) {
  const auto* address = static_cast<const char*>(info->si_addr);
  removeTemporaries();
  for (const MappingSlot& slot : mappings) {
    if (!slot.used.load(std::memory_order_acquire)) continue;
    const auto* begin = static_cast<const char*>(slot.begin);
    // Reading a mapped page that lies past the end of a shortened file raises SIGBUS at that
    // address, so the range that holds it tells which file changed.
    if (address >= begin && address < begin + slot.size) {
      writeText(slot.message, slot.messageLength);
      ::_exit(1);
    }
  }
  // Used when no recorded range holds the address, for instance because the table was full.
  static constexpr char kUnknown[] = "error: a mapped file changed while it was being read\n";
  writeText(kUnknown, sizeof kUnknown - 1);
  ::_exit(1);
}

// The signal is blocked while its handler runs, so the raised one is delivered on return. The
// process then dies by that signal, and its parent sees the true cause instead of an exit code.
void onTermination(int signal) {
  removeTemporaries();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installBusHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  // Needed for the three-argument handler, which gets the faulting address through siginfo_t.
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

void installTerminationHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    // A signal the caller chose to ignore stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void watchMapping(const void* begin, std::size_t size, const std::string& path) {
  installBusHandler();
  for (MappingSlot& slot : mappings) {
    if (slot.used.load(std::memory_order_relaxed)) continue;
    slot.begin = begin;
    slot.size = size;
    // Formatted now, as every line on standard error is, since the handler
    // can do no more than copy it out.
    constexpr std::string_view kPrefix = "error: ";
    constexpr std::string_view kSuffix = ": file changed while it was being read\n";
    std::size_t length = copyText(slot.message, kTextSize, kPrefix);
    // Room for the suffix is held back, so a long path is cut but the line still ends properly:
    // 1024 less 7 for the prefix and 39 for the suffix leaves 978 bytes.
    length += copyText(slot.message + length, kTextSize - length - kSuffix.size(),
                       common::escapeControls(path));
    length += copyText(slot.message + length, kTextSize - length, kSuffix);
    slot.messageLength = length;
    // Set last, with release order, so that a handler never sees a half-filled slot.
    slot.used.store(true, std::memory_order_release);
    return;
  }
}

void forgetMapping(const void* begin) {
  for (MappingSlot& slot : mappings) {
    // The start address alone identifies a mapping, so it must be the one given to watchMapping.
    // An unknown address changes nothing.
    if (slot.used.load(std::memory_order_relaxed) && slot.begin == begin) {
      slot.used.store(false, std::memory_order_release);
      return;
    }
  }
}

void removeOnSignal(const std::string& path) {
  // A cut path could name another file, so one that doesn't fit with its NUL is left unregistered
  // instead of shortened.
  if (path.size() >= kTextSize) return;
  installBusHandler();
  installTerminationHandlers();
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return;
  }
}

void keepOnSignal(const std::string& path) {
  for (TemporarySlot& slot : temporaries) {
    // The path must be spelled as it was when registered, since the text is compared and not the
    // file. Once the flag is cleared, the handlers leave the file alone and the slot can be used
    // again.
    if (slot.used.load(std::memory_order_relaxed) && path == slot.path) {
      slot.used.store(false, std::memory_order_release);
      return;
    }
  }
}

}  // namespace common::fatal

#else

namespace common::fatal {

// Windows refuses to shorten a file while it is mapped, so there is nothing to
// watch; Ctrl+C there is left to the system.
void watchMapping(const void*, std::size_t, const std::string&) {}
void forgetMapping(const void*) {}
void removeOnSignal(const std::string&) {}
void keepOnSignal(const std::string&) {}

}  // namespace common::fatal

#endif
