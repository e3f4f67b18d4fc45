// The colour report: a car line per car, each followed by a colour line per
// colour, every line ended by CR LF.
//
//   0002 0010 [R]Coupe
//                  05 (R:248 G:000 B:000) Red
#pragma once

#include <string>
#include <string_view>

#include "core/car_files.h"

namespace carcolor {

// Takes each finished line, with its CR LF, in one call.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // False when the line did not go out whole; the report then stops.
  virtual bool Write(std::string_view line) = 0;
};

enum class ReportFailure { None, Create, Write, Inconsistent };

struct ReportResult {
  ReportFailure failure = ReportFailure::None;
  Inconsistency inconsistency{};  // when failure is Inconsistent
};

// Writes the report of `set` line by line. On inconsistent data it stops
// before the first car it cannot read whole, after every line before it.
ReportResult WriteReport(const CarSet& set, LineSink& sink);

// Creates or empties the report file at `path` and writes it with one file
// write per line.
ReportResult WriteReportFile(const char* path, const CarSet& set);

// What the user is told: the report path followed by " - File Create Error"
// or " - File Write Error", or what is inconsistent.
std::string ReportFailureMessage(std::string_view report_path, const ReportResult& result);

}  // namespace carcolor
