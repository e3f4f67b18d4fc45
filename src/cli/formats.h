// The report in other forms than text: a page with colour swatches, CSV and
// JSON, each written on the same walk as the text report.
#pragma once

#include <optional>
#include <string_view>

#include "core/report.h"

namespace carcolor {

enum class ReportFormat { Text, Html, Csv, Json };

std::optional<ReportFormat> ParseReportFormat(std::string_view name);

// Writes the report of `set` in `format` to `sink`. On inconsistent data the
// output holds every car before the one that cannot be read, and a page or a
// JSON document is still closed.
ReportResult WriteFormattedReport(ReportFormat format, const CarSet& set, LineSink& sink);

}  // namespace carcolor
