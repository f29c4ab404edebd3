#pragma once

#include <string>
#include <string_view>

#include "cmd/trakker/commands.hpp"
#include "common/conversion_report.hpp"
#include "common/error.hpp"

namespace trakker {

// The report as the convert commands print it: a line "converted: ...",
// "default: ..." or "not carried: ..." for each of its lines, in that order;
// each line names the subject first when there is one ("default: fedata.eng: ...").
std::string conversionReportText(const common::ConversionReport& report,
                                 std::string_view subject = {});

// fce convert: a model of the previous game into a ZELK model.
common::Status convertFCECommand(const Words& args);

}  // namespace trakker
