#include "studio/fedata_save.hpp"

#include <nlohmann/json.hpp>

#include "carviv/carviv.hpp"
#include "common/atomic_write.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"

namespace studio {

namespace {

HttpError fieldError(const common::Error& error) {
  return {400, error.message};
}

}  // namespace

Reply<std::string> saveFedata(Car& car, const FedataChange& change) {
  const std::lock_guard hold(car.saving);
  // Held against the command line and other studios until the new archive is in place.
  const auto lock = common::ChangeLock::take(car.path);
  if (!lock) return httpError(409, lock.error().message);
  // Read whole, not mapped: the file is about to be replaced.
  auto read = readArchive(car.path);
  if (!read) return std::unexpected(read.error());
  viv::File archive = **read;
  // The records chosen and changed as fedata set chooses and changes them.
  auto targets = carviv::FedataRecords(car.path, archive, "", change.lang);
  if (!targets) return std::unexpected(fieldError(targets.error()));
  for (carviv::FedataRecord& target : *targets) {
    if (auto set = target.file.Set(change.field, change.value); !set) {
      return std::unexpected(fieldError(set.error()));
    }
  }
  for (const carviv::FedataRecord& target : *targets) {
    if (auto stored = carviv::StoreFedata(archive, car.path, target); !stored) {
      return httpError(500, stored.error().message);
    }
  }
  const auto layout = archive.Canonical();
  if (!layout) return httpError(500, layout.error().message);
  if (auto written = common::replaceLockedFile(*lock, car.path, layout->spans()); !written) {
    return httpError(500, written.error().message);
  }

  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const carviv::FedataRecord& target : *targets) {
    const auto shown = target.file.Get(change.field);
    values[fedataLanguage(target.entry)] = shown ? *shown : std::string();
  }
  nlohmann::ordered_json reply = {{"field", change.field}, {"values", std::move(values)}};
  return reply.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace studio
