// The report as JSON: an array of cars, each with its colours.
#include "core/document_parts.h"

namespace carcolor {
namespace {

// Each byte of a name inside a JSON string.
constexpr ByteForms kJsonBytes = MakeByteForms([](char32_t code, char* out) -> std::size_t {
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
});

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  AppendForms(out, bytes, kJsonBytes);
  out += '"';
}

void NameThenColourEnd(std::string& out, std::string_view name) {
  AppendJsonString(out, name);
  out += '}';
}

class JsonDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet&, const InputNames&) override { out << "["; }

  void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    char identifier[8];
    PutHex4(identifier, car.id_high);
    PutHex4(identifier + 4, car.id_low);
    car_name_.clear();
    AppendJsonString(car_name_, car.name);
    out << (index == 0 ? "\n" : ",\n") << "{\"index\": " << index << ", \"identifier\": \""
        << std::string_view(identifier, sizeof identifier) << "\", \"marked\": " << (car.marked ? "true" : "false")
        << ", \"name\": " << car_name_ << ", \"colours\": [";
    out.EndPiece();
    // What stands around a colour's name: at most 140 bytes.
    PutColours(out, names_, walk, car, 140, [](char* at, std::int64_t j, const Colour& colour, std::string_view name) {
      if (j > 0) *at++ = ',';
      at = PutDecimal(Put(at, "\n  {\"index\": "), static_cast<std::uint64_t>(j));
      at = Put(at, ", \"byte\": \"");
      PutHex2(at, colour.byte);
      at = Put(at + 2, "\", \"red\": ");
      at = Put(PutShort(at, kShownDecimal[colour.red()]), ", \"green\": ");
      at = Put(PutShort(at, kShownDecimal[colour.green()]), ", \"blue\": ");
      at = Put(PutShort(at, kShownDecimal[colour.blue()]), ", \"word\": \"");
      PutHex4(at, colour.word);
      at = Put(at + 4, "\", \"name\": ");
      return PutPadded(at, name);
    });
    out << "]}";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const WalkEnd&) override { out << "\n]\n"; }

 private:
  std::string car_name_;
  NameForms names_{NameThenColourEnd};
};

}  // namespace

std::unique_ptr<Document> MakeJsonArray() {
  return std::make_unique<JsonDocument>();
}

}  // namespace carcolor
