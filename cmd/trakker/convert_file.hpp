#pragma once

#include <string>
#include <string_view>

#include "cmd/trakker/commands.hpp"
#include "common/conversion_report.hpp"
#include "common/error.hpp"

// The conversion commands of one file of the previous game of the series.
namespace trakker {

common::Status fceConvert(const Words& args);
common::Status fedataConvert(const Words& args);
common::Status carpConvert(const Words& args);
// viv convert: a whole car, each of its files of the previous game converted.
common::Status vivConvert(const Words& args);

// The report as lines a modder reads: "converted: ", "default: " and
// "not carried: " before each line of its kind, then the subject when there
// is one ("default: fedata.eng: ...").
std::string conversionReportText(const common::ConversionReport& report,
                                 std::string_view subject = {});

// Where a conversion of input writes without -o: beside it, ".zelk" before
// its extension (fedata.eng becomes fedata.zelk.eng), never over it.
std::string convertedFileName(std::string_view input);

using FileConverter = common::Result<common::ConvertedFile> (*)(common::ByteSpan);

// `GROUP convert INPUT [-o OUTPUT]`: one loose file converted by convert and
// written to OUTPUT, its report printed; an archive is refused, since viv
// convert converts a whole car, and so is an OUTPUT that is the input, which
// stays the previous game's original.
common::Status convertLooseFile(std::string_view group, const Words& args, FileConverter convert);

}  // namespace trakker
