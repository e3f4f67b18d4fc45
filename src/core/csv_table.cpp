// The report as CSV: a header row, then one row per colour.
#include "core/document_parts.h"

namespace carcolor {
namespace {

// A field as RFC 4180 has it: quoted when it holds a comma, a quote or a line
// break, with its quotes doubled. The bytes pass through unchanged.
std::string CsvField(std::string_view bytes) {
  if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(bytes);
  std::string out = "\"";
  for (const char byte : bytes) {
    if (byte == '"') out += '"';
    out += byte;
  }
  return out += '"';
}

class CsvDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet&) override {
    out << "car_index,identifier,marked,car_name,colour_index,byte,red,green,blue,word,colour_name\r\n";
  }

  void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    std::string car_fields = std::to_string(index) + "," + Hex(car.id_high, 4) + Hex(car.id_low, 4) + "," +
                             (car.marked ? "1" : "0") + "," + CsvField(car.name) + ",";
    // A car without colours keeps one row, with the colour fields empty.
    if (car.colour_count == 0) {
      out << car_fields << ",,,,,,\r\n";
      out.EndPiece();
    }
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      const Colour colour = walk.ReadColour(car, j);
      out << car_fields << j << "," << Hex(colour.byte, 2) << "," << ShownComponent(colour.red()) << ","
          << ShownComponent(colour.green()) << "," << ShownComponent(colour.blue()) << "," << Hex(colour.word, 4) << ","
          << CsvField(colour.name) << "\r\n";
      out.EndPiece();
    }
  }
};

}  // namespace

std::unique_ptr<Document> MakeCsvTable() {
  return std::make_unique<CsvDocument>();
}

}  // namespace carcolor
