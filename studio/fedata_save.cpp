#include "studio/fedata_save.hpp"

#include <nlohmann/json.hpp>

#include "carviv/carviv.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"
#include "studio/archive_change.hpp"

namespace studio {

namespace {

HttpError fieldError(const common::Error& error) {
  return {400, error.message};
}

}  // namespace

Reply<std::string> saveFedata(Car& car, const FedataChange& change) {
  std::vector<carviv::FedataRecord> targets;
  const auto changed = changeArchive(car, [&](viv::File& archive) -> Reply<void> {
    // The records chosen and changed as fedata set chooses and changes them.
    auto chosen = carviv::FedataRecords(car.path, archive, "", change.lang);
    if (!chosen) return std::unexpected(fieldError(chosen.error()));
    for (carviv::FedataRecord& target : *chosen) {
      if (auto set = target.file.Set(change.field, change.value); !set) {
        return std::unexpected(fieldError(set.error()));
      }
    }
    for (const carviv::FedataRecord& target : *chosen) {
      if (auto stored = carviv::StoreFedata(archive, car.path, target); !stored) {
        return httpError(500, stored.error().message);
      }
    }
    targets = std::move(*chosen);
    return {};
  });
  if (!changed) return std::unexpected(changed.error());

  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const carviv::FedataRecord& target : targets) {
    const auto shown = target.file.Get(change.field);
    values[fedataLanguage(target.entry)] = shown ? *shown : std::string();
  }
  nlohmann::ordered_json reply = {{"field", change.field}, {"values", std::move(values)}};
  return reply.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace studio
