// The text report, as the window writes colors.txt: a car line per car, each
// followed by a colour line per colour, every line ended by CR LF.
//
//   0002 0010 [R]Coupe
//                  05 (R:248 G:000 B:000) Red
//
// A colour line is a fixed head filled in from tables, then the colour name
// with its line end, made once per name.
#include "core/document_parts.h"

namespace carcolor {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kMarkedColumn = "[R]";
constexpr std::string_view kUnmarkedColumn = "   ";

// The head of a colour line, padded to a size that copies in whole moves;
// the name goes over the padding.
constexpr std::size_t kColourHead = 38;
constexpr char kColourTemplate[49] = "               XX (R:000 G:000 B:000) ..........";

// Each component times 8 in three zero-filled digits, then what follows it
// in the line: a space after red and green, ")" after blue.
constexpr auto ComponentDigits(char after) {
  std::array<std::array<char, 4>, 32> digits{};
  for (unsigned component = 0; component < 32; ++component) {
    const unsigned value = ShownComponent(component);
    digits[component] = {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
                         static_cast<char>('0' + value % 10), after};
  }
  return digits;
}
constexpr auto kComponentThenSpace = ComponentDigits(' ');
constexpr auto kComponentThenParen = ComponentDigits(')');

void NameThenLineEnd(std::string& out, std::string_view name) {
  out.append(name);
  out.append(kLineEnd);
}

class TextReport final : public Document {
 public:
  void Car(DocumentOutput& out, std::int64_t, const carcolor::Car& car, const CarWalk& walk) override {
    //                                          "HHHH LLLL " + marker column
    constexpr std::size_t kCarHead = 13;
    char* line = out.Extend(kCarHead + car.name.size() + kLineEnd.size());
    PutHex4(line, car.id_high);
    line[4] = ' ';
    PutHex4(line + 5, car.id_low);
    line[9] = ' ';
    (car.marked ? kMarkedColumn : kUnmarkedColumn).copy(line + 10, 3);
    car.name.copy(line + kCarHead, car.name.size());
    kLineEnd.copy(line + kCarHead + car.name.size(), kLineEnd.size());
    out.EndPiece();

    PutColours(out, names_, walk, car, kColourHead,
               [](char* line, std::int64_t, const Colour& colour, std::string_view tail) {
                 std::memcpy(line, kColourTemplate, 48);
                 PutHex2(line + 15, colour.byte);
                 std::memcpy(line + 21, kComponentThenSpace[colour.red()].data(), 4);
                 std::memcpy(line + 27, kComponentThenSpace[colour.green()].data(), 4);
                 std::memcpy(line + 33, kComponentThenParen[colour.blue()].data(), 4);
                 return PutPadded(line + kColourHead, tail);
               });
  }

 private:
  NameForms names_{NameThenLineEnd};
};

}  // namespace

std::unique_ptr<Document> MakeTextReport() {
  return std::make_unique<TextReport>();
}

}  // namespace carcolor
