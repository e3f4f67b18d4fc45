#include "core/report.h"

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

void PutComponent(char* out, unsigned word) { std::memcpy(out, kComponentDigits[word & 31].data(), 3); }

// Builds each line in a buffer that keeps its capacity and the fixed text of
// its line kind, so a line costs its few variable bytes and its name; nothing
// is allocated per line and a name of any length comes out whole.
class LineBuilder {
 public:
  std::string_view CarLine(const Car& car) {
    //                      "HHHH LLLL " + marker column
    char* out = Prepare(car_line_, 13, car.name);
    PutHex4(out, car.id_high);
    out[4] = ' ';
    PutHex4(out + 5, car.id_low);
    out[9] = ' ';
    (car.marked ? kMarkedColumn : kUnmarkedColumn).copy(out + 10, 3);
    return car_line_.Finish();
  }

  std::string_view ColourLine(const Colour& colour) {
    //                                     "               XX (R:000 G:000 B:000) "
    char* out = Prepare(colour_line_, kColourHead.size(), colour.name);
    out[15] = kHexDigits[colour.byte >> 4];
    out[16] = kHexDigits[colour.byte & 0xF];
    PutComponent(out + 21, colour.word);
    PutComponent(out + 27, colour.word >> 5u);
    PutComponent(out + 33, colour.word >> 10u);
    return colour_line_.Finish();
  }

 private:
  static constexpr std::string_view kColourHead = "               XX (R:000 G:000 B:000) ";

  struct Line {
    explicit Line(std::string_view head) : text(head) { text.reserve(800); }
    std::string_view Finish() const { return std::string_view(text.data(), size); }
    std::string text;
    std::size_t size = 0;
  };

  // Places the name and the line end after a head of `head_size` bytes,
  // whose fixed text is kept from one line to the next.
  static char* Prepare(Line& line, std::size_t head_size, std::string_view name) {
    line.size = head_size + name.size() + kLineEnd.size();
    if (line.text.size() < line.size) line.text.resize(line.size);
    char* out = line.text.data();
    name.copy(out + head_size, name.size());
    kLineEnd.copy(out + head_size + name.size(), kLineEnd.size());
    return out;
  }

  Line car_line_{std::string(13, ' ')};
  Line colour_line_{kColourHead};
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
