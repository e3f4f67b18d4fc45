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

// The head of a colour line: its first 16 bytes in one move, then the byte,
// red with what comes before it, and green and blue up to the name.
constexpr std::size_t kColourHead = 38;
constexpr char kColourIndent[] = "                ";

constexpr void PutDigits(char* out, unsigned component) {
  const unsigned value = ShownComponent(component);
  out[0] = static_cast<char>('0' + value / 100);
  out[1] = static_cast<char>('0' + value / 10 % 10);
  out[2] = static_cast<char>('0' + value % 10);
}

// " (R:rrr " for every red: red times 8 in three zero-filled digits.
constexpr auto kRed = [] {
  std::array<std::array<char, 8>, 32> red{};
  for (unsigned component = 0; component < 32; ++component) {
    red[component] = {' ', '(', 'R', ':', '0', '0', '0', ' '};
    PutDigits(red[component].data() + 4, component);
  }
  return red;
}();

// "G:ggg B:bbb) " for every green and blue, by the word's bits 5 to 14: the
// rest of the head in one move (16 KiB, read a few times per line).
constexpr auto kGreenBlue = [] {
  std::array<std::array<char, 16>, 1024> tails{};
  for (unsigned bits = 0; bits < 1024; ++bits) {
    std::array<char, 16>& tail = tails[bits];
    tail = {'G', ':', '0', '0', '0', ' ', 'B', ':', '0', '0', '0', ')', ' '};
    PutDigits(tail.data() + 2, bits & 31);
    PutDigits(tail.data() + 8, bits >> 5);
  }
  return tails;
}();

void NameThenLineEnd(std::string& out, std::string_view name) {
  out.append(name);
  out.append(kLineEnd);
}

//                                          "HHHH LLLL " + marker column
constexpr std::size_t kCarHead = 13;

// A car line at `line`, which has room for it.
void PutCarLine(char* line, const CarHead& car) {
  PutIdentifier(line, car, " ")[0] = ' ';
  (car.marked ? kMarkedColumn : kUnmarkedColumn).copy(line + 10, 3);
  car.name.copy(line + kCarHead, car.name.size());
  kLineEnd.copy(line + kCarHead + car.name.size(), kLineEnd.size());
}

// The head of a colour line at `line`, which has room for it and 3 bytes
// more.
inline void PutColourHead(char* line, const Colour& colour) {
  std::memcpy(line, kColourIndent, 16);
  PutHex2(line + 15, colour.byte);
  std::memcpy(line + 17, kRed[colour.red()].data(), 8);
  std::memcpy(line + 25, kGreenBlue[(colour.word >> 5) & 1023].data(), 16);
}

class TextReport final : public Document {
 public:
  void Car(DocumentOutput& out, std::int64_t, const carcolor::Car& car, const CarWalk& walk) override {
    PutCarLine(out.Extend(kCarHead + car.name.size() + kLineEnd.size()), car);
    out.EndPiece();
    PutColours(out, names_, walk, car, kColourHead,
               [](char* line, std::int64_t, const Colour& colour, std::string_view tail) {
                 PutColourHead(line, colour);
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

void AppendCarLine(std::string& out, const CarHead& car) {
  const std::size_t at = out.size();
  out.resize(at + kCarHead + car.name.size() + kLineEnd.size());
  PutCarLine(out.data() + at, car);
}

void AppendColourLine(std::string& out, const Colour& colour, std::string_view name) {
  char head[kColourHead + 3];
  PutColourHead(head, colour);
  out.append(head, kColourHead);
  NameThenLineEnd(out, name);
}

}  // namespace carcolor
