#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "studio/car.hpp"
#include "studio/http_error.hpp"
#include "studio/verdict_worker.hpp"

namespace studio {

// The cars of the installation under one folder, found as serials finds them
// without a folder: the car folders of DATA/CARS and SAVEDATA/CARS. Requests
// name a car by its key, which is only ever looked up in this list.
class Installation {
 public:
  explicit Installation(std::string root);

  const std::string& root() const { return root_; }
  // Lists the car archives again; what was read of unchanged archives is kept.
  common::Status rescan();
  // {"root", "cars"}: each car as serials -json shows it with its key and
  // verdict, after a rescan. A car whose record cannot be read has "error".
  Reply<std::string> carsJSON();
  // The records of the cars as the last rescan read them.
  std::vector<carviv::Info> records() const;
  // The car of that key, none for a key that is not in the list.
  std::shared_ptr<Car> find(std::string_view key) const;
  // The car of the archive at path, as the last rescan found it.
  std::shared_ptr<Car> findArchive(const std::string& path) const;
  // The car's archive as it is on the disk, kept for the next requests.
  Reply<std::shared_ptr<const viv::File>> archive(const std::shared_ptr<Car>& car);
  // Forgets what was read of the car's archive, after it was replaced.
  void forget(Car& car);

 private:
  void remember(const std::shared_ptr<Car>& car);

  std::string root_;
  mutable std::mutex listLock_;
  std::vector<std::shared_ptr<Car>> cars_;
  std::map<std::string, std::shared_ptr<Car>, std::less<>> byKey_;
  // The cars whose archives are kept, most recently used first.
  std::mutex keptLock_;
  std::list<std::shared_ptr<Car>> kept_;
  VerdictWorker worker_;
};

}  // namespace studio
