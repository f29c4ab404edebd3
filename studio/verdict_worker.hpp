#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "studio/car.hpp"

namespace studio {

// Judges cars one after another on its own thread, so that the list of a large
// installation answers at once and shows the verdicts as they come.
class VerdictWorker {
 public:
  VerdictWorker();
  ~VerdictWorker();
  VerdictWorker(const VerdictWorker&) = delete;
  VerdictWorker& operator=(const VerdictWorker&) = delete;

  // Queues the car unless it is queued already.
  void request(const std::shared_ptr<Car>& car);

 private:
  void work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Car>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// The car's verdict on the archive of that stamp, made now when there is none yet.
std::shared_ptr<const Verdict> currentVerdict(Car& car, FileStamp stamp, const viv::File& archive);
// The car's verdict when it is of that stamp, else none.
std::shared_ptr<const Verdict> knownVerdict(Car& car, FileStamp stamp);

}  // namespace studio
