// The studio's watch over its connections: past the bound the connection that
// has waited longest for a head goes first, one being answered never goes, and
// every wait for a head ends at the deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "studio/connection_watch.hpp"

namespace {

using studio::ConnectionWatch;

// The sockets a watch has dropped, in order.
class Dropped {
 public:
  ConnectionWatch::Drop drop() {
    return [this](std::uintptr_t socket) {
      const std::lock_guard held(lock_);
      sockets_.push_back(socket);
    };
  }
  std::vector<std::uintptr_t> sockets() {
    const std::lock_guard held(lock_);
    return sockets_;
  }

 private:
  std::mutex lock_;
  std::vector<std::uintptr_t> sockets_;
};

// A key for each connection, as the server has one.
const void* key(int i) {
  static const std::vector<char> keys(16);
  return &keys[static_cast<std::size_t>(i)];
}

TEST(StudioConnectionWatch, PastTheBoundDropsTheLongestWaitingFirstButNoneBeingAnswered) {
  Dropped dropped;
  ConnectionWatch watch({.connections = 3, .headDeadline = std::chrono::hours(1)}, dropped.drop());
  watch.opened(key(0), 100);
  watch.opened(key(1), 101);
  watch.headReceived(key(0));  // being answered
  watch.opened(key(2), 102);
  EXPECT_TRUE(dropped.sockets().empty());
  watch.opened(key(3), 103);
  EXPECT_EQ(dropped.sockets(), std::vector<std::uintptr_t>({101}));
  // A connection whose request has ended waits again, from then on.
  watch.requestEnded(key(0));
  watch.opened(key(4), 104);
  EXPECT_EQ(dropped.sockets(), std::vector<std::uintptr_t>({101, 102}));
  // A closed connection no longer counts, and is never dropped.
  watch.closed(key(3));
  watch.closed(key(1));
  watch.opened(key(5), 105);
  EXPECT_EQ(dropped.sockets(), std::vector<std::uintptr_t>({101, 102}));
  watch.opened(key(6), 106);
  EXPECT_EQ(dropped.sockets(), std::vector<std::uintptr_t>({101, 102, 100}));
}

TEST(StudioConnectionWatch, EveryWaitForAHeadEndsAtTheDeadline) {
  Dropped dropped;
  ConnectionWatch watch({.connections = 10, .headDeadline = std::chrono::milliseconds(50)},
                        dropped.drop());
  watch.opened(key(0), 100);
  watch.opened(key(1), 101);
  watch.headReceived(key(1));
  const auto start = std::chrono::steady_clock::now();
  while (dropped.sockets().empty() &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(dropped.sockets(), std::vector<std::uintptr_t>({100}));
  // Dropped once only, however long it takes to close.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(dropped.sockets(), std::vector<std::uintptr_t>({100}));
}

}  // namespace
