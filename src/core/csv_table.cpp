// The report as CSV for the people who open it in a spreadsheet: UTF-8, a
// header row, then one row per colour, RFC 4180 quoting and CR LF line ends.
// The identifier, the byte and the word are hexadecimal with a 0x prefix, so
// that no spreadsheet takes them for numbers (a lost leading zero, an "E"
// read as an exponent); a name that a spreadsheet would take for a formula
// starts with an apostrophe.
#include "core/document_parts.h"

namespace carcolor {
namespace {

// A name as a field: decoded as Windows-1252 into UTF-8, guarded against
// being run as a formula, and quoted when it holds a comma, a quote or a line
// break, with its quotes doubled.
std::string CsvName(std::string_view bytes) {
  std::string text;
  if (!bytes.empty() && std::string_view("=+-@\t\r").find(bytes.front()) != std::string_view::npos) text += '\'';
  for (const char byte : bytes) AppendUtf8(text, DecodeWindows1252(static_cast<unsigned char>(byte)));
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted += '"';
}

std::string HexField(unsigned value, int digits) {
  return "0x" + Hex(value, digits);
}

class CsvDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet&, const DocumentSources&) override {
    out << "car_index,identifier,marked,car_name,colour_index,byte,red,green,blue,word,colour_name\r\n";
  }

  void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    const std::string car_fields = std::to_string(index) + "," + HexField(car.id_high, 4) + Hex(car.id_low, 4) + "," +
                                   (car.marked ? "1" : "0") + "," + CsvName(car.name) + ",";
    // A car without colours keeps one row, with the colour fields empty.
    if (car.colour_count == 0) {
      out << car_fields << ",,,,,,\r\n";
      out.EndPiece();
    }
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      const Colour colour = walk.ReadColour(car, j);
      out << car_fields << j << "," << HexField(colour.byte, 2) << "," << ShownComponent(colour.red()) << ","
          << ShownComponent(colour.green()) << "," << ShownComponent(colour.blue()) << "," << HexField(colour.word, 4)
          << "," << CsvName(colour.name) << "\r\n";
      out.EndPiece();
    }
  }
};

}  // namespace

std::unique_ptr<Document> MakeCsvTable() {
  return std::make_unique<CsvDocument>();
}

}  // namespace carcolor
