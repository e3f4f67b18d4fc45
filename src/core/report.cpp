#include "core/report.h"

#include <array>

#include "platform/file_io.h"

namespace carcolor {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kMarkedColumn = "[R]";
constexpr std::string_view kUnmarkedColumn = "   ";

void PutHex4(char* out, std::uint16_t value) {
  for (int digit = 3; digit >= 0; --digit) {
    out[digit] = kHexDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
}

// A 5-bit component times 8, as three zero-filled decimal digits.
void PutComponent(char* out, unsigned component) {
  const unsigned value = (component & 31) * 8;
  out[0] = static_cast<char>('0' + value / 100);
  out[1] = static_cast<char>('0' + value / 10 % 10);
  out[2] = static_cast<char>('0' + value % 10);
}

// Builds one line at a time in a buffer that keeps its capacity, so a report
// allocates nothing per line; a name of any length comes out whole.
class LineBuilder {
 public:
  LineBuilder() { line_.reserve(800); }

  std::string_view CarLine(const Car& car) {
    //                               "HHHH LLLL " + marker column
    std::array<char, 13> head{};
    PutHex4(head.data(), car.id_high);
    head[4] = ' ';
    PutHex4(head.data() + 5, car.id_low);
    head[9] = ' ';
    (car.marked ? kMarkedColumn : kUnmarkedColumn).copy(head.data() + 10, 3);
    return Finish(std::string_view(head.data(), head.size()), car.name);
  }

  std::string_view ColourLine(const Colour& colour) {
    std::array<char, 38> head{};
    constexpr std::string_view kTemplate = "               XX (R:000 G:000 B:000) ";
    kTemplate.copy(head.data(), head.size());
    head[15] = kHexDigits[colour.byte >> 4];
    head[16] = kHexDigits[colour.byte & 0xF];
    PutComponent(head.data() + 21, colour.word);
    PutComponent(head.data() + 27, colour.word >> 5u);
    PutComponent(head.data() + 33, colour.word >> 10u);
    return Finish(std::string_view(head.data(), head.size()), colour.name);
  }

 private:
  std::string_view Finish(std::string_view head, std::string_view name) {
    line_.clear();
    line_.append(head).append(name).append(kLineEnd);
    return line_;
  }

  std::string line_;
};

class FileLineSink final : public LineSink {
 public:
  explicit FileLineSink(rtl::FileHandle handle) : handle_(handle) {}
  bool Write(std::string_view line) override {
    const auto written = rtl::FileWrite(handle_, std::as_bytes(std::span(line.data(), line.size())));
    return written >= 0 && static_cast<std::size_t>(written) == line.size();
  }

 private:
  rtl::FileHandle handle_;
};

}  // namespace

ReportResult WriteReport(const CarSet& set, LineSink& sink) {
  CarWalk walk(set);
  const auto count = walk.CarCount();
  if (const auto* inconsistency = std::get_if<Inconsistency>(&count))
    return {ReportFailure::Inconsistent, *inconsistency};
  const std::int64_t car_count = std::get<std::int64_t>(count);

  LineBuilder builder;
  for (std::int64_t index = 0; index < car_count; ++index) {
    const auto read = walk.ReadCar(index, car_count);
    if (const auto* inconsistency = std::get_if<Inconsistency>(&read))
      return {ReportFailure::Inconsistent, *inconsistency};
    const Car& car = std::get<Car>(read);
    if (!sink.Write(builder.CarLine(car))) return {ReportFailure::Write};
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      if (!sink.Write(builder.ColourLine(walk.ReadColour(car, j)))) return {ReportFailure::Write};
    }
  }
  return {};
}

ReportResult WriteReportFile(const char* path, const CarSet& set) {
  rtl::File file(rtl::FileCreate(path));
  if (!file.IsOpen()) return {ReportFailure::Create};
  FileLineSink sink(file.Handle());
  return WriteReport(set, sink);
}

std::string ReportFailureMessage(std::string_view report_path, const ReportResult& result) {
  switch (result.failure) {
    case ReportFailure::Create: return std::string(report_path) + " - File Create Error";
    case ReportFailure::Write: return std::string(report_path) + " - File Write Error";
    case ReportFailure::Inconsistent: return Describe(result.inconsistency);
    case ReportFailure::None: break;
  }
  return {};
}

}  // namespace carcolor
