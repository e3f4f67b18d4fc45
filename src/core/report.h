// The colour report: a car line per car, each followed by a colour line per
// colour, every line ended by CR LF.
//
//   0002 0010 [R]Coupe
//                  05 (R:248 G:000 B:000) Red
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/car_files.h"
#include "platform/file_io.h"

namespace carcolor {

// Takes the finished lines, each with its CR LF: one line per call, or whole
// lines in batches when the report is asked to batch them.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // False when the lines did not go out whole; the report then stops.
  virtual bool Write(std::string_view lines) = 0;
};

// Writes what each call brings with one file write.
class FileSink final : public LineSink {
 public:
  explicit FileSink(rtl::FileHandle handle) : handle_(handle) {}
  bool Write(std::string_view lines) override;

 private:
  rtl::FileHandle handle_;
};

enum class ReportFailure { None, Create, Write, Inconsistent };

struct ReportResult {
  ReportFailure failure = ReportFailure::None;
  Inconsistency inconsistency{};  // when failure is Inconsistent
};

// Gets each car of a set in order, checked whole, with the walk that reads
// its colours; false stops the walk as a write failure.
using CarVisitor = std::function<bool(std::int64_t index, const Car& car, const CarWalk& walk)>;

// Visits the cars of `set` up to the first one that cannot be read whole.
ReportResult WalkCars(const CarSet& set, const CarVisitor& visit);

// Writes the report of `set` line by line, or, with `batch_bytes` above zero,
// in batches of whole lines of at least that many bytes (the last one
// shorter). On inconsistent data it stops before the first car it cannot read
// whole, after every line before it.
ReportResult WriteReport(const CarSet& set, LineSink& sink, std::size_t batch_bytes = 0);

// A batch size for buffered output: file writes of a megabyte cost no more per
// byte than one write of a whole large report.
inline constexpr std::size_t kReportBatchBytes = std::size_t{1} << 20;

// Creates or empties the report file at `path` and writes it with one file
// write per line.
ReportResult WriteReportFile(const char* path, const CarSet& set);

// What the user is told: the report path followed by " - File Create Error"
// or " - File Write Error", or what is inconsistent.
std::string ReportFailureMessage(std::string_view report_path, const ReportResult& result);

}  // namespace carcolor
