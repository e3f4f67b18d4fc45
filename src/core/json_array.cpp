// The report as JSON: an array of cars, each with its colours.
#include "core/document_parts.h"

namespace carcolor {
namespace {

// A code point inside a JSON string at `out`, which has room for six bytes;
// returns how many it took.
constexpr std::size_t PutJsonCode(char32_t code, char* out) {
  const auto escaped = [&](char letter) {
    out[0] = '\\';
    out[1] = letter;
    return std::size_t{2};
  };
  switch (code) {
    case '"': return escaped('"');
    case '\\': return escaped('\\');
    case '\b': return escaped('b');
    case '\f': return escaped('f');
    case '\n': return escaped('n');
    case '\r': return escaped('r');
    case '\t': return escaped('t');
    default: break;
  }
  if (!IsControl(code)) return PutUtf8(out, code);
  const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[code >> 4], kHexDigits[code & 0xF]};
  for (std::size_t i = 0; i < 6; ++i) out[i] = escape[i];
  return 6;
}

// Each byte of a name inside a JSON string.
constexpr ByteForms kJsonBytes = MakeByteForms(PutJsonCode);

// What stands before a colour's name: at most 140 bytes, and where it ends.
char* PutColourHead(char* at, std::int64_t j, const Colour& colour) {
  at = PutDecimal(Put(at, "{\"index\": "), static_cast<std::uint64_t>(j));
  at = Put(at, ", \"byte\": \"");
  PutHex2(at, colour.byte);
  at = Put(at + 2, "\", \"red\": ");
  at = Put(PutShort(at, kShownDecimal[colour.red()]), ", \"green\": ");
  at = Put(PutShort(at, kShownDecimal[colour.green()]), ", \"blue\": ");
  at = Put(PutShort(at, kShownDecimal[colour.blue()]), ", \"word\": \"");
  PutHex4(at, colour.word);
  return Put(at + 4, "\", \"name\": ");
}

void NameThenColourEnd(std::string& out, std::string_view name) {
  AppendJsonString(out, name);
  out += '}';
}

class JsonDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet&, const InputNames&) override { out << "["; }

  void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    car_head_.assign(index == 0 ? "\n" : ",\n");
    AppendJsonCar(car_head_, index, car);
    out << car_head_ << ", \"colours\": [";
    out.EndPiece();
    PutColours(out, names_, walk, car, 150, [](char* at, std::int64_t j, const Colour& colour, std::string_view name) {
      at = Put(at, j > 0 ? ",\n  " : "\n  ");
      return PutPadded(PutColourHead(at, j, colour), name);
    });
    out << "]}";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const WalkEnd&) override { out << "\n]\n"; }

 private:
  std::string car_head_;
  NameForms names_{NameThenColourEnd};
};

}  // namespace

std::unique_ptr<Document> MakeJsonArray() {
  return std::make_unique<JsonDocument>();
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  AppendForms(out, bytes, kJsonBytes);
  out += '"';
}

// What is not UTF-8 shows as U+FFFD, the rest as names do.
void AppendJsonFileName(std::string& out, std::string_view name) {
  out += '"';
  DecodeUtf8(name, [&](char32_t code) {
    char bytes[6];
    out.append(bytes, PutJsonCode(code, bytes));
  });
  out += '"';
}

void AppendJsonCar(std::string& out, std::int64_t index, const CarHead& car) {
  out += "{\"index\": " + std::to_string(index) + ", \"identifier\": \"";
  out += IdentifierText(car, "");
  out += car.marked ? "\", \"marked\": true, \"name\": " : "\", \"marked\": false, \"name\": ";
  AppendJsonString(out, car.name);
}

void AppendJsonColour(std::string& out, std::int64_t index, const Colour& colour, std::string_view name) {
  char head[160];
  out.append(head, static_cast<std::size_t>(PutColourHead(head, index, colour) - head));
  NameThenColourEnd(out, name);
}

}  // namespace carcolor
