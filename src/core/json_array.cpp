// The report as JSON: an array of cars, each with its colours.
#include "core/document_parts.h"

namespace carcolor {
namespace {

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (const char byte : bytes) {
    const char32_t code = DecodeWindows1252(static_cast<unsigned char>(byte));
    switch (code) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(code)) {
          out += "\\u00";
          out += Hex(static_cast<unsigned>(code), 2);
        } else {
          AppendUtf8(out, code);
        }
    }
  }
  return out += '"';
}

class JsonDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet&, const DocumentSources&) override { out << "["; }

  void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    out << (index == 0 ? "\n" : ",\n") << "{\"index\": " << index << ", \"identifier\": \"" << Hex(car.id_high, 4)
        << Hex(car.id_low, 4) << "\", \"marked\": " << (car.marked ? "true" : "false")
        << ", \"name\": " << JsonString(car.name) << ", \"colours\": [";
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      const Colour colour = walk.ReadColour(car, j);
      out << (j == 0 ? "\n" : ",\n") << "  {\"index\": " << j << ", \"byte\": \"" << Hex(colour.byte, 2)
          << "\", \"red\": " << ShownComponent(colour.red()) << ", \"green\": " << ShownComponent(colour.green())
          << ", \"blue\": " << ShownComponent(colour.blue()) << ", \"word\": \"" << Hex(colour.word, 4)
          << "\", \"name\": " << JsonString(colour.name) << "}";
    }
    out << "]}";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const WalkEnd&) override { out << "\n]\n"; }
};

}  // namespace

std::unique_ptr<Document> MakeJsonArray() {
  return std::make_unique<JsonDocument>();
}

}  // namespace carcolor
