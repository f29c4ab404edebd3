// The previous game's performance data as ZELK's: the torque curve resampled,
// understeer gradient added, every other line kept as it was written.
#include "resources/performance/carp_convert.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "resources/performance/carp.hpp"
#include "resources/performance/carp_numbers.hpp"

namespace resources::carp {

namespace {

using common::ConversionReport;

constexpr int kTorqueIndex = 10;
constexpr int kTireSpecsFrontIndex = 30;
constexpr int kUndersteerIndex = 80;
// What the game's own ZELK cars carry.
constexpr std::string_view kUndersteerValue = "1.000000";

const FieldInfo& zelkField(int index) {
  return *fieldSet(Game::zelk).at(index);
}

// The old curve's numbers; anything but its full length of numbers fails.
common::Result<std::vector<double>> oldCurve(const Field& torque) {
  const FieldInfo& info = *fieldSet(Game::previous).at(kTorqueIndex);
  const Values values = splitValues(torque.Value);
  if (values.Items.size() != static_cast<std::size_t>(info.Length)) {
    return common::failf(
        "carp line {}: the previous game's torque curve holds {} values, expected {}",
        torque.Line + 1, values.Items.size(), info.Length);
  }
  std::vector<double> curve;
  for (std::size_t i = 0; i < values.Items.size(); ++i) {
    const auto number = readNumber(values.Items[i], info.ValueKind);
    if (!number) {
      return common::failf("carp line {}: torque curve value {}: {}", torque.Line + 1, i + 1,
                           number.error().message);
    }
    curve.push_back(number->real);
  }
  return curve;
}

// The curve at rpm, read between the two old points around it. Every new
// point lies inside the old curve, whose last point is past the new last.
double torqueAt(const std::vector<double>& curve, int oldStep, int rpm) {
  const auto below = static_cast<std::size_t>(rpm / oldStep);
  if (below + 1 >= curve.size()) return curve.back();
  const double share = static_cast<double>(rpm % oldStep) / oldStep;
  // Weighted, rather than the difference scaled, which overflows between the
  // largest numbers of opposite sign.
  return curve[below] * (1 - share) + curve[below + 1] * share;
}

// The new values as text that reads back as the same doubles; Set spells
// them as the old values were spelled.
std::string resampled(const std::vector<double>& curve) {
  const int oldStep = fieldSet(Game::previous).TorqueStep;
  const int newStep = fieldSet(Game::zelk).TorqueStep;
  const int newLength = zelkField(kTorqueIndex).Length;
  static_assert(20 * 500 <= 40 * 256, "ZELK's curve ends inside the previous game's");
  std::string values;
  for (int point = 0; point < newLength; ++point) {
    if (point > 0) values += ',';
    values += fmt::format("{}", torqueAt(curve, oldStep, point * newStep));
  }
  return values;
}

// The line end the text uses, for the lines it did not have.
std::string lineEnd(const File& file) {
  for (const Field& field : file.Fields) {
    if (!field.LabelEnd.empty()) return field.LabelEnd;
  }
  return "\r\n";
}

// After tire specs front, where ZELK's cars carry it, or last.
void addUndersteer(File& file) {
  const std::string end = lineEnd(file);
  const auto after = std::ranges::find_if(
      file.Fields, [](const Field& field) { return field.Index == kTireSpecsFrontIndex; });
  auto place = after == file.Fields.end() ? file.Fields.end() : after + 1;
  Field field{.Index = kUndersteerIndex,
              .Label = fmt::format("{}({})", zelkField(kUndersteerIndex).Label, kUndersteerIndex),
              .LabelEnd = end,
              .Value = std::string(kUndersteerValue),
              .ValueEnd = end};
  // A last line without its end gets one, and the new last line goes without.
  if (place == file.Fields.end() && !file.Fields.empty() && file.Fields.back().ValueEnd.empty()) {
    file.Fields.back().ValueEnd = end;
    field.ValueEnd.clear();
  }
  file.Fields.insert(place, std::move(field));
}

void report(const std::vector<double>& curve, std::size_t kept, ConversionReport& out) {
  const FieldSet& previous = fieldSet(Game::previous);
  const FieldSet& zelk = fieldSet(Game::zelk);
  const int newLast = (zelkField(kTorqueIndex).Length - 1) * zelk.TorqueStep;
  const int oldLast = static_cast<int>(curve.size() - 1) * previous.TorqueStep;
  out.converted.push_back(fmt::format(
      "torque_curve ({}): {} values in {} rpm steps resampled by linear interpolation to {} "
      "values at 0, {}, ..., {} rpm",
      kTorqueIndex, curve.size(), previous.TorqueStep, zelkField(kTorqueIndex).Length,
      zelk.TorqueStep, newLast));
  out.converted.push_back(fmt::format("{} other fields kept as written", kept));
  out.defaults.push_back(fmt::format("understeer_gradient ({}) {}, as ZELK's own cars carry",
                                     kUndersteerIndex, kUndersteerValue));
  out.dropped.push_back(fmt::format(
      "torque past {} rpm: the old curve's last point, {} at {} rpm, counts only in the "
      "interpolation at {} rpm",
      newLast, fmt::format("{}", curve.back()), oldLast, newLast));
}

}  // namespace

common::Result<common::ConvertedFile> convertPrevious(common::ByteSpan data) {
  auto file = Parse(data);
  if (!file) return std::unexpected(file.error());
  return convertPrevious(std::move(*file));
}

common::Result<common::ConvertedFile> convertPrevious(File file) {
  if (file.game != Game::previous) {
    return common::fail(
        "carp text is not the previous game's: its torque curve is not of 41 values or it holds "
        "understeer gradient (80)");
  }
  Field* torque = file.at(kTorqueIndex);
  if (torque == nullptr) return common::fail("carp text has no torque curve (10) to resample");
  const auto curve = oldCurve(*torque);
  if (!curve) return std::unexpected(curve.error());

  const std::size_t kept = file.Fields.size() - 1;
  file.game = Game::zelk;
  torque->Label = fmt::format("{}({})", zelkField(kTorqueIndex).Label, kTorqueIndex);
  if (auto set = file.Set(zelkField(kTorqueIndex).Name, resampled(*curve)); !set) {
    return std::unexpected(set.error());
  }
  addUndersteer(file);
  common::ConvertedFile converted;
  const std::string text = file.Bytes();
  converted.bytes.assign(text.begin(), text.end());
  report(*curve, kept, converted.report);
  return converted;
}

}  // namespace resources::carp
