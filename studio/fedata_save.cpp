#include "studio/fedata_save.hpp"

#include <nlohmann/json.hpp>

#include "common/atomic_write.hpp"
#include "common/quote.hpp"
#include "common/strings.hpp"
#include "common/utf8.hpp"

namespace studio {

namespace {

struct Target {
  std::string entry;
  fedata::File file;
};

// The entries a change goes to, chosen as fedata set chooses them for -lang.
common::Result<std::vector<Target>> targetsOf(const Car& car, const viv::File& archive,
                                              std::string_view lang) {
  std::vector<std::string> names;
  if (common::equalFold(lang, "all")) {
    names = carviv::FindFedataLanguages(archive);
    if (names.empty()) {
      return common::failf("{}: no fedata language entries found (looked for {})", car.path,
                           common::join(carviv::Languages, ", "));
    }
  } else {
    const auto found = carviv::FindFedata(archive, "", lang);
    if (!found) return std::unexpected(common::wrap(car.path, found.error()));
    names.push_back(found->name);
  }
  std::vector<Target> targets;
  for (const std::string& name : names) {
    const auto found = carviv::FindFedata(archive, name, "");
    if (!found) return std::unexpected(common::wrap(car.path, found.error()));
    auto record = fedata::Parse(found->data.span());
    if (!record) return std::unexpected(common::wrapEntry(car.path, name, record.error()));
    targets.push_back({found->name, std::move(*record)});
  }
  return targets;
}

HttpError fieldError(const common::Error& error) {
  return {400, error.message};
}

}  // namespace

Reply<std::string> saveFedata(Car& car, const FedataChange& change) {
  const std::lock_guard hold(car.saving);
  // Read whole, not mapped: the file is about to be replaced.
  auto read = readArchive(car.path);
  if (!read) return std::unexpected(read.error());
  viv::File archive = **read;
  auto targets = targetsOf(car, archive, change.lang);
  if (!targets) return std::unexpected(fieldError(targets.error()));
  for (Target& target : *targets) {
    if (auto set = target.file.Set(change.field, change.value); !set) {
      return std::unexpected(fieldError(set.error()));
    }
  }
  for (const Target& target : *targets) {
    if (!archive.Set(target.entry, common::SharedBytes::own(target.file.Bytes()))) {
      return httpError(
          500, fmt::format("entry {} disappeared from {}", common::quote(target.entry), car.path));
    }
  }
  const auto layout = archive.Canonical();
  if (!layout) return httpError(500, layout.error().message);
  if (auto written = common::writeFileAtomic(car.path, layout->spans()); !written) {
    return httpError(500, written.error().message);
  }

  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const Target& target : *targets) {
    const auto shown = target.file.Get(change.field);
    values[fedataLanguage(target.entry)] = shown ? *shown : std::string();
  }
  nlohmann::ordered_json reply = {{"field", change.field}, {"values", std::move(values)}};
  return reply.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace studio
