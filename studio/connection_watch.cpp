/*
 * Tracks the open connections in one map under one lock. The server's notices switch an entry
 * between waiting and being answered, and a background thread drops those that have waited too
 * long. Dropping and closing are separate steps: a dropped entry leaves the live count at once but
 * stays in the map until closed is called for it.
 */
#include "studio/connection_watch.hpp"

namespace studio {

namespace {

// How often the deadline is looked at: a head is dropped within this much
// after its deadline.
constexpr std::chrono::milliseconds kSweepInterval{100};

}  // namespace

// sweeper_ is declared last, so the lock, the map and the flags exist before its thread starts.
ConnectionWatch::ConnectionWatch(Limits limits, Drop drop)
    : limits_(limits), drop_(std::move(drop)), sweeper_([this] { sweep(); }) {}

ConnectionWatch::~ConnectionWatch() {
  {
    // Set under the lock, so that the sweeper cannot miss the wake-up between testing stopping_
    // and going to sleep.
    const std::lock_guard held(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  sweeper_.join();
}

void ConnectionWatch::opened(const void* connection, std::uintptr_t socket) {
  const std::lock_guard held(lock_);
  entries_[connection] = Entry{socket, true, Clock::now(), false};
  ++live_;
  // With a bound of 64, the 65th connection brings a drop. It is waiting too, so it goes itself
  // when all the others are being answered.
  if (live_ > limits_.connections) dropOldestWaitingLocked();
}

void ConnectionWatch::headReceived(const void* connection) {
  const std::lock_guard held(lock_);
  const auto found = entries_.find(connection);
  if (found != entries_.end()) found->second.waiting = false;
}

void ConnectionWatch::requestEnded(const void* connection) {
  const std::lock_guard held(lock_);
  const auto found = entries_.find(connection);
  if (found == entries_.end()) return;
  found->second.waiting = true;
  found->second.since = Clock::now();
}

void ConnectionWatch::closed(const void* connection) {
  const std::lock_guard held(lock_);
  const auto found = entries_.find(connection);
  if (found == entries_.end()) return;
  // dropLocked has already taken a dropped entry off the count.
  if (!found->second.dropped) --live_;
  entries_.erase(found);
}

void ConnectionWatch::sweep() {
  std::unique_lock held(lock_);
  // The wait gives up the lock while it sleeps, so the server's notices get through between
  // sweeps.
  while (!wake_.wait_for(held, kSweepInterval, [this] { return stopping_; })) {
    const auto oldest = Clock::now() - limits_.headDeadline;
    for (auto& [connection, entry] : entries_) {
      if (entry.waiting && entry.since < oldest) dropLocked(entry);
    }
  }
}

void ConnectionWatch::dropLocked(Entry& entry) {
  if (entry.dropped) return;
  entry.dropped = true;
  --live_;
  drop_(entry.socket);
}

void ConnectionWatch::dropOldestWaitingLocked() {
  Entry* oldest = nullptr;
  for (auto& [connection, entry] : entries_) {
    if (entry.waiting && !entry.dropped && (oldest == nullptr || entry.since < oldest->since)) {
      oldest = &entry;
    }
  }
  if (oldest != nullptr) dropLocked(*oldest);
}

}  // namespace studio
