/*
 * Judges car archives on a background thread and keeps each result in its car, tagged with the
 * file stamp it belongs to. Requests pass through a queue under lock_, while a car's verdict has
 * its own lock, so judging holds up neither. A verdict is reused as long as the stamp matches.
 */
#include "studio/verdict_worker.hpp"

namespace studio {

namespace {

void store(Car& car, std::shared_ptr<const Verdict> verdict) {
  const std::lock_guard hold(car.verdictLock);
  car.verdict = std::move(verdict);
}

// Reads and judges the archive as it is now.
void judgeNow(Car& car) {
  const auto stamp = stampOf(car.path);
  if (!stamp) {
    store(car, brokenVerdict({}, stamp.error().message));
    return;
  }
  // An unchanged file is not read again.
  if (knownVerdict(car, *stamp)) return;
  const auto archive = readArchive(car.path);
  store(car, archive ? judge(**archive, *stamp) : brokenVerdict(*stamp, archive.error().message));
}

}  // namespace

// thread_ is declared last, so the lock, the queue and the flag exist before work() uses them.
VerdictWorker::VerdictWorker() : thread_([this] { work(); }) {}

VerdictWorker::~VerdictWorker() {
  {
    // Set under the lock, or the worker could miss the wake-up between its test and its wait.
    const std::lock_guard hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void VerdictWorker::request(const std::shared_ptr<Car>& car) {
  if (car->verdictQueued.exchange(true)) return;
  {
    const std::lock_guard hold(lock_);
    queue_.push_back(car);
  }
  wake_.notify_one();
}

void VerdictWorker::work() {
  for (;;) {
    std::shared_ptr<Car> car;
    {
      std::unique_lock hold(lock_);
      wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
      // Stopping comes before the queue: cars still waiting are dropped unjudged.
      if (stopping_) return;
      car = std::move(queue_.front());
      queue_.pop_front();
    }
    // A car that fails in an unforeseen way is left unjudged; the worker goes on.
    try {
      judgeNow(*car);
    } catch (const std::exception& failure) {
      store(*car, brokenVerdict({}, failure.what()));
    }
    car->verdictQueued = false;
  }
}

std::shared_ptr<const Verdict> knownVerdict(Car& car, FileStamp stamp) {
  const std::lock_guard hold(car.verdictLock);
  if (car.verdict && car.verdict->stamp == stamp) return car.verdict;
  return nullptr;
}

// Judging runs outside the lock, so two callers may both judge; the later store stays.
std::shared_ptr<const Verdict> currentVerdict(Car& car, FileStamp stamp, const viv::File& archive) {
  if (auto known = knownVerdict(car, stamp)) return known;
  auto verdict = judge(archive, stamp);
  store(car, verdict);
  return verdict;
}

}  // namespace studio
