#include "core/report.h"

#include <algorithm>
#include <array>
#include <cstring>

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
constexpr auto kComponentDigits = [] {
  std::array<std::array<char, 3>, 32> digits{};
  for (unsigned component = 0; component < 32; ++component) {
    const unsigned value = component * 8;
    digits[component] = {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
                         static_cast<char>('0' + value % 10)};
  }
  return digits;
}();

void PutComponent(char* out, unsigned component) { std::memcpy(out, kComponentDigits[component & 31].data(), 3); }

// Builds the lines in one buffer that keeps its capacity, so nothing is
// allocated per line and a name of any length comes out whole. Each line goes
// to the sink on its own, or, batched, with the lines before it once the
// buffer holds `batch_bytes`.
class LineWriter {
 public:
  LineWriter(LineSink& sink, std::size_t batch_bytes) : sink_(sink), batch_bytes_(batch_bytes) {
    buffer_.resize(std::max<std::size_t>(batch_bytes, 512) + 512);
  }

  bool CarLine(const Car& car) {
    //                        "HHHH LLLL " + marker column
    char* out = Append(13, car.name);
    PutHex4(out, car.id_high);
    out[4] = ' ';
    PutHex4(out + 5, car.id_low);
    out[9] = ' ';
    (car.marked ? kMarkedColumn : kUnmarkedColumn).copy(out + 10, 3);
    return LineDone();
  }

  bool ColourLine(const Colour& colour) {
    char* out = Append(kColourHead.size(), colour.name);
    kColourHead.copy(out, kColourHead.size());
    out[15] = kHexDigits[colour.byte >> 4];
    out[16] = kHexDigits[colour.byte & 0xF];
    PutComponent(out + 21, colour.red());
    PutComponent(out + 27, colour.green());
    PutComponent(out + 33, colour.blue());
    return LineDone();
  }

  // Hands over what is gathered; false when it did not go out whole.
  bool Flush() {
    if (used_ == 0) return true;
    const bool ok = sink_.Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
    return ok;
  }

 private:
  static constexpr std::string_view kColourHead = "               XX (R:000 G:000 B:000) ";

  // Room for a line of a `head_size`-byte head, the name and the line end,
  // with the name and the line end already in place; returns the head.
  char* Append(std::size_t head_size, std::string_view name) {
    const std::size_t size = head_size + name.size() + kLineEnd.size();
    if (buffer_.size() - used_ < size) buffer_.resize(used_ + size);
    char* out = buffer_.data() + used_;
    name.copy(out + head_size, name.size());
    kLineEnd.copy(out + head_size + name.size(), kLineEnd.size());
    used_ += size;
    return out;
  }

  bool LineDone() { return used_ < batch_bytes_ || Flush(); }

  LineSink& sink_;
  std::size_t batch_bytes_;
  std::string buffer_;
  std::size_t used_ = 0;
};

}  // namespace

ReportResult WalkCars(const CarSet& set, const CarVisitor& visit) {
  CarWalk walk(set);
  const auto count = walk.CarCount();
  if (const auto* inconsistency = std::get_if<Inconsistency>(&count))
    return {ReportFailure::Inconsistent, *inconsistency};
  const std::int64_t car_count = std::get<std::int64_t>(count);

  for (std::int64_t index = 0; index < car_count; ++index) {
    const auto read = walk.ReadCar(index, car_count);
    if (const auto* inconsistency = std::get_if<Inconsistency>(&read))
      return {ReportFailure::Inconsistent, *inconsistency};
    if (!visit(index, std::get<Car>(read), walk)) return {ReportFailure::Write};
  }
  return {};
}

ReportResult WriteReport(const CarSet& set, LineSink& sink, std::size_t batch_bytes) {
  LineWriter writer(sink, batch_bytes);
  const ReportResult result = WalkCars(set, [&](std::int64_t, const Car& car, const CarWalk& walk) {
    if (!writer.CarLine(car)) return false;
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      if (!writer.ColourLine(walk.ReadColour(car, j))) return false;
    }
    return true;
  });
  // The lines before an inconsistent car are kept.
  if (result.failure != ReportFailure::Write && !writer.Flush()) return {ReportFailure::Write};
  return result;
}

bool FileSink::Write(std::string_view lines) {
  const auto written = rtl::FileWrite(handle_, std::as_bytes(std::span(lines.data(), lines.size())));
  return written >= 0 && static_cast<std::size_t>(written) == lines.size();
}

ReportResult WriteReportFile(const char* path, const CarSet& set) {
  rtl::File file(rtl::FileCreate(path));
  if (!file.IsOpen()) return {ReportFailure::Create};
  FileSink sink(file.Handle());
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
