#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace studio {

// Keeps the server's open connections within bounds that no client can
// stretch: a connection that waits for a request head (a new one, or one kept
// open between requests) is dropped once it has waited for the whole head
// deadline, however its bytes trickle in, and when more connections than the
// bound are open, the one that has waited longest is dropped first. A
// connection whose request is being answered is never dropped here.
class ConnectionWatch {
 public:
  struct Limits {
    std::size_t connections = 64;
    std::chrono::milliseconds headDeadline{5000};
  };
  using Clock = std::chrono::steady_clock;
  // Ends the connection of that socket from outside the thread that serves it;
  // called with the watch's lock held, so never for a socket already closed.
  using Drop = std::function<void(std::uintptr_t socket)>;

  ConnectionWatch(Limits limits, Drop drop);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // The server's notices, by a key of each connection.
  void opened(const void* connection, std::uintptr_t socket);
  void headReceived(const void* connection);
  void requestEnded(const void* connection);
  // After this the socket is no longer touched: called before it is closed.
  void closed(const void* connection);

 private:
  struct Entry {
    std::uintptr_t socket = 0;
    // While the entry waits for a head, since when.
    bool waiting = true;
    Clock::time_point since;
    bool dropped = false;
  };
  void sweep();
  void dropLocked(Entry& entry);
  void dropOldestWaitingLocked();

  Limits limits_;
  Drop drop_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::unordered_map<const void*, Entry> entries_;
  // The entries not dropped yet.
  std::size_t live_ = 0;
  std::thread sweeper_;
};

}  // namespace studio
