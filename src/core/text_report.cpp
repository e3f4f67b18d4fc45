// The text report, as the window writes colors.txt: a car line per car, each
// followed by a colour line per colour, every line ended by CR LF.
//
//   0002 0010 [R]Coupe
//                  05 (R:248 G:000 B:000) Red
#include <array>
#include <cstring>

#include "core/document_parts.h"

namespace carcolor {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kMarkedColumn = "[R]";
constexpr std::string_view kUnmarkedColumn = "   ";
constexpr std::string_view kColourHead = "               XX (R:000 G:000 B:000) ";

void PutHex4(char* out, std::uint16_t value) {
  for (int digit = 3; digit >= 0; --digit) {
    out[digit] = kHexDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
}

// Each shown component as three zero-filled decimal digits.
constexpr auto kComponentDigits = [] {
  std::array<std::array<char, 3>, 32> digits{};
  for (unsigned component = 0; component < 32; ++component) {
    const unsigned value = ShownComponent(component);
    digits[component] = {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
                         static_cast<char>('0' + value % 10)};
  }
  return digits;
}();

void PutComponent(char* out, unsigned component) {
  std::memcpy(out, kComponentDigits[component & 31].data(), 3);
}

// Names are short: two overlapping moves copy one without a call.
inline void CopyShort(char* out, std::string_view text) {
  const std::size_t n = text.size();
  const char* in = text.data();
  if (n >= 8 && n <= 16) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n > 16 && n <= 32) {
    std::memcpy(out, in, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else {
    std::memcpy(out, in, n);
  }
}

// Room for a line of a `head_size`-byte head, the name and the line end, with
// the name and the line end already in place; returns the head.
[[gnu::always_inline]] inline char* PutLine(DocumentOutput& out, std::size_t head_size, std::string_view name) {
  char* line = out.Extend(head_size + name.size() + kLineEnd.size());
  CopyShort(line + head_size, name);
  kLineEnd.copy(line + head_size + name.size(), kLineEnd.size());
  return line;
}

class TextReport final : public Document {
 public:
  void Car(DocumentOutput& out, std::int64_t, const carcolor::Car& car, const CarWalk& walk) override {
    //                                "HHHH LLLL " + marker column
    char* line = PutLine(out, 13, car.name);
    PutHex4(line, car.id_high);
    line[4] = ' ';
    PutHex4(line + 5, car.id_low);
    line[9] = ' ';
    (car.marked ? kMarkedColumn : kUnmarkedColumn).copy(line + 10, 3);
    out.EndPiece();

    for (std::int64_t j = 0; j < car.colour_count && out.ok(); ++j) {
      const Colour colour = walk.ReadColour(car, j);
      line = PutLine(out, kColourHead.size(), colour.name);
      kColourHead.copy(line, kColourHead.size());
      line[15] = kHexDigits[colour.byte >> 4];
      line[16] = kHexDigits[colour.byte & 0xF];
      PutComponent(line + 21, colour.red());
      PutComponent(line + 27, colour.green());
      PutComponent(line + 33, colour.blue());
      out.EndPiece();
    }
  }
};

}  // namespace

std::unique_ptr<Document> MakeTextReport() {
  return std::make_unique<TextReport>();
}

}  // namespace carcolor
