#include "studio/performance.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/atomic_write.hpp"
#include "common/change_lock.hpp"
#include "common/json_writer.hpp"
#include "resources/performance/carp.hpp"

namespace studio {

namespace carp = resources::carp;

namespace {

constexpr std::string_view kEntryName = "carp.txt";

common::Result<carp::File> readCarp(const viv::File& archive) {
  const auto index = archive.Find(kEntryName);
  if (!index) return common::failf("the archive has no {}", kEntryName);
  auto file = carp::Parse(archive.Entries[*index].Data.span());
  if (!file) return std::unexpected(common::wrap(kEntryName, file.error()));
  return file;
}

}  // namespace

common::Result<std::string> performanceJSON(const viv::File& archive) {
  const auto file = readCarp(archive);
  if (!file) return std::unexpected(file.error());
  const carp::FieldSet& set = file->set();
  common::JsonWriter writer;
  writer.beginObject();
  writer.key("game"), writer.string(set.Name);
  writer.key("torque_step_rpm"), writer.number(set.TorqueStep);
  writer.key("fields");
  writer.beginArray();
  for (const carp::FieldInfo& info : set.Fields) {
    const carp::Field* field = file->at(info.Index);
    if (field == nullptr) continue;
    writer.beginObject();
    writer.key("name"), writer.string(info.Name);
    writer.key("index"), writer.number(info.Index);
    writer.key("label"), writer.string(field->Label);
    writer.key("kind"), writer.string(carp::kindName(info.ValueKind));
    writer.key("length"), writer.number(info.Length);
    writer.key("unit"), writer.string(info.Unit);
    writer.key("value"), writer.string(*file->Get(info.Name));
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
  return writer.finish();
}

Reply<PerformanceChange> performanceChangeOf(const std::string& body) {
  const auto document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    return httpError(400, "the change is not a JSON object");
  }
  PerformanceChange change;
  for (auto [member, target] :
       {std::pair{"field", &change.field}, std::pair{"value", &change.value}}) {
    const auto found = document.find(member);
    if (found == document.end() || !found->is_string()) {
      return httpError(400, fmt::format("the change needs \"{}\" as a string", member));
    }
    *target = found->get<std::string>();
  }
  return change;
}

Reply<std::string> savePerformance(Car& car, const PerformanceChange& change) {
  const std::lock_guard hold(car.saving);
  // Held against the command line and other studios until the new archive is in place.
  const auto lock = common::ChangeLock::take(car.path);
  if (!lock) return httpError(409, lock.error().message);
  // Read whole, not mapped: the file is about to be replaced.
  auto read = readArchive(car.path);
  if (!read) return std::unexpected(read.error());
  viv::File archive = **read;
  auto file = readCarp(archive);
  if (!file) return httpError(422, file.error().message);
  if (auto set = file->Set(change.field, change.value); !set) {
    return httpError(400, set.error().message);
  }
  const std::string text = file->Bytes();
  archive.Set(kEntryName, common::SharedBytes::own(common::ByteVector(text.begin(), text.end())));
  const auto layout = archive.Canonical();
  if (!layout) return httpError(500, layout.error().message);
  if (auto written = common::replaceLockedFile(*lock, car.path, layout->spans()); !written) {
    return httpError(500, written.error().message);
  }
  nlohmann::ordered_json reply = {{"field", change.field},
                                  {"value", file->Get(change.field).value_or("")}};
  return reply.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace studio
