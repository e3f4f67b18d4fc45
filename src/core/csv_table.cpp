// The report as CSV for the people who open it in a spreadsheet: UTF-8, a
// header row, then one row per colour, RFC 4180 quoting and CR LF line ends.
// The identifier, the byte and the word are hexadecimal with a 0x prefix, so
// that no spreadsheet takes them for numbers (a lost leading zero, an "E"
// read as an exponent); a name that a spreadsheet would take for a formula
// starts with an apostrophe.
#include "core/document_parts.h"

namespace carcolor {
namespace {

// What the hexadecimal fields start with.
constexpr std::string_view kHexPrefix = "0x";

void NameThenLineEnd(std::string& out, std::string_view name) {
  AppendCsvName(out, name);
  out += "\r\n";
}

class CsvDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet&, const InputNames&) override {
    out << "car_index,identifier,marked,car_name,colour_index,byte,red,green,blue,word,colour_name\r\n";
  }

  void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    // The fields of the car, which start every row of its colours.
    car_fields_.assign(std::to_string(index));
    car_fields_ += ',';
    AppendCsvHex(car_fields_, car.identifier(), 8);
    car_fields_ += ',';
    car_fields_ += car.marked ? "1," : "0,";
    AppendCsvName(car_fields_, car.name);
    car_fields_ += ',';

    // A car without colours keeps one row, with the colour fields empty.
    if (car.colour_count() == 0) {
      out << car_fields_ << ",,,,,,\r\n";
      out.EndPiece();
    }
    // "j,0xBB,R,G,B,0xWWWW," after the car's fields: at most 20 + 38 bytes.
    fields_.Assign(car_fields_);
    const std::string_view fields = fields_.view();
    PutColours(out, names_, walk, car, fields.size() + 58,
               [fields](char* at, std::int64_t j, const Colour& colour, std::string_view name) {
                 at = PutDecimal(PutPadded(at, fields), static_cast<std::uint64_t>(j));
                 at = Put(Put(at, ","), kHexPrefix);
                 PutHex2(at, colour.byte);
                 at = Put(at + 2, ",");
                 at = Put(PutShort(at, kShownDecimal[colour.red()]), ",");
                 at = Put(PutShort(at, kShownDecimal[colour.green()]), ",");
                 at = Put(Put(PutShort(at, kShownDecimal[colour.blue()]), ","), kHexPrefix);
                 PutHex4(at, colour.word);
                 at = Put(at + 4, ",");
                 return PutPadded(at, name);
               });
  }

 private:
  std::string car_fields_;
  Padded fields_;
  NameForms names_{NameThenLineEnd};
};

}  // namespace

std::unique_ptr<Document> MakeCsvTable() {
  return std::make_unique<CsvDocument>();
}

void AppendCsvHex(std::string& out, unsigned value, int digits) {
  out += kHexPrefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

// A name as a field: decoded as Windows-1252 into UTF-8, guarded against
// being run as a formula, and quoted when it holds a comma, a quote or a line
// break, with its quotes doubled.
void AppendCsvName(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  if (!bytes.empty() && std::string_view("=+-@\t\r").find(bytes.front()) != std::string_view::npos) out += '\'';
  AppendForms(out, bytes, kUtf8Bytes);
  if (out.find_first_of(",\"\r\n", start) == std::string::npos) return;
  std::string quoted = "\"";
  for (std::size_t at = start; at < out.size(); ++at) {
    if (out[at] == '"') quoted += '"';
    quoted += out[at];
  }
  quoted += '"';
  out.replace(start, std::string::npos, quoted);
}

}  // namespace carcolor
