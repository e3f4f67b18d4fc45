// The report as one self-contained page for a person: what it comes from and
// what it holds at the top, an index of the cars when there are many, then a
// table per car with a swatch of each colour. It reads at any width (long
// names wrap, identifiers never do, a table wider than the window scrolls
// within itself), in a light or dark scheme, and prints light with exact
// colours.
#include "core/document_parts.h"
#include "core/outcome.h"

namespace carcolor {
namespace {

// A set of more cars than this gets an index at the top.
constexpr std::int64_t kCarsWithoutIndex = 12;

// Each byte of a name as page text. Control characters have no place in it.
constexpr ByteForms kHtmlBytes = MakeByteForms([](char32_t code, char* out) -> std::size_t {
  std::string_view entity;
  switch (code) {
    case '&': entity = "&amp;"; break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    case '"': entity = "&quot;"; break;
    case '\'': entity = "&#39;"; break;
    default: return PutUtf8(out, IsControl(code) ? char32_t{0xFFFD} : code);
  }
  for (std::size_t i = 0; i < entity.size(); ++i) out[i] = entity[i];
  return entity.size();
});

std::string Count(std::int64_t number, std::string_view one, std::string_view many) {
  return std::to_string(number) + " " + std::string(number == 1 ? one : many);
}

void PutIdentifierSpan(DocumentOutput& out, const CarHead& car) {
  out << "<span class=\"id\">" << IdentifierText(car, " ") << "</span>";
}

// The swatch's colour of each 5-bit component: the full 0-255 range, 31
// giving 255, in hexadecimal.
constexpr auto kExpandedHex = [] {
  std::array<std::array<char, 2>, 32> hex{};
  for (unsigned component = 0; component < 32; ++component) hex[component] = kHexPairs[(component * 255 + 15) / 31];
  return hex;
}();

void NameThenRowEnd(std::string& out, std::string_view name) {
  AppendForms(out, name, kHtmlBytes);
  out += "</td></tr>\n";
}

constexpr std::string_view kLegend = R"(<dl class="legend">
<dt>Colour</dt> <dd>a swatch of the colour, its 5-bit components stretched to the full range, 0 to 255 (31 is 255),
and that colour as it is written on the web.</dd>
<dt>Byte</dt> <dd>the byte the carinfo file keeps with each colour, in hexadecimal; the files give it no meaning of
their own.</dd>
<dt>Word</dt> <dd>the 16-bit colour word of the carinfo file, in hexadecimal: red in bits 0 to 4, green in 5 to 9,
blue in 10 to 14; bit 15 plays no part.</dd>
<dt>R, G, B</dt> <dd>the components as the text report gives them, times 8, from 0 to 248.</dd>
<dt>[R]</dt> <dd>the marker a car may carry in its colour block.</dd>
</dl>
)";

class HtmlDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet& set, const InputNames& names) override {
    PutPageHead(out, "Colour report");
    // What the page holds, said at its top: a first walk over the set, which
    // costs little beside writing it.
    std::int64_t colours = 0;
    const WalkEnd walk = WalkCars(set, [&](std::int64_t, const carcolor::Car& car, const CarWalk&) {
      colours += car.colour_count();
      return true;
    });

    std::vector<std::pair<std::string_view, std::string_view>> files;
    for (const auto& [name, what] :
         {std::pair{names.colortext, "colour names"}, {names.colordata, "cars"}, {names.carinfo, "car details"}})
      if (!name.empty()) files.emplace_back(name, what);
    if (!files.empty()) {
      out << "<p class=\"sources\">From ";
      for (std::size_t i = 0; i < files.size(); ++i) {
        out << (i == 0                  ? ""
                : i + 1 == files.size() ? " and "
                                        : ", ")
            << "<span class=\"file\">" << HtmlFileName(files[i].first) << "</span> (" << files[i].second << ")";
      }
      out << ".</p>\n";
    }
    out << "<p class=\"counts\">" << Count(walk.cars_visited, "car", "cars") << ", "
        << Count(colours, "colour", "colours") << "."
        << (walk.inconsistency ? " The set cannot be read past them; see the end of the page." : "") << "</p>\n";
    out << kLegend;
    out.EndPiece();

    // The index, from a second walk over the same cars.
    if (walk.cars_visited > kCarsWithoutIndex) {
      out << "<nav class=\"index\">\n<h2>Cars</h2>\n<ol>\n";
      WalkCars(set, [&](std::int64_t index, const carcolor::Car& car, const CarWalk&) {
        out << "<li><a href=\"#car-" << index + 1 << "\">";
        PutIdentifierSpan(out, car);
        out << (car.marked ? " <span class=\"marker\">[R]</span>" : " ") << HtmlText(car.name) << "</a></li>\n";
        out.EndPiece();
        return true;
      });
      out << "</ol>\n</nav>\n";
    }
  }

  void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    ++cars_;
    out << "<div class=\"scroll\">\n<table id=\"car-" << index + 1 << "\">\n<caption>";
    PutIdentifierSpan(out, car);
    if (car.marked) out << "<span class=\"marker\">[R]</span>";
    out << HtmlText(car.name) << "</caption>\n";
    out << "<thead><tr><th>Colour</th><th class=\"num\">Byte</th><th class=\"num\">Word</th><th class=\"num\">R</th>"
           "<th class=\"num\">G</th><th class=\"num\">B</th><th>Name</th></tr></thead>\n<tbody>\n";
    if (car.colour_count() == 0) out << "<tr><td colspan=\"7\" class=\"none\">No colours</td></tr>\n";
    out.EndPiece();
    colours_ += car.colour_count();
    // What stands around a colour's name: at most 300 bytes.
    PutColours(out, names_, walk, car, 300, [](char* at, std::int64_t, const Colour& colour, std::string_view name) {
      char rgb[7] = {'#'};
      std::memcpy(rgb + 1, kExpandedHex[colour.red()].data(), 2);
      std::memcpy(rgb + 3, kExpandedHex[colour.green()].data(), 2);
      std::memcpy(rgb + 5, kExpandedHex[colour.blue()].data(), 2);
      const std::string_view swatch(rgb, sizeof rgb);
      at = Put(at, "<tr><td class=\"colour\"><span class=\"swatch\" style=\"background-color: ");
      at = Put(Put(at, swatch), "\"></span><span class=\"code\">");
      at = Put(Put(at, swatch), "</span></td><td class=\"num\">");
      PutHex2(at, colour.byte);
      at = Put(at + 2, "</td><td class=\"num\">");
      PutHex4(at, colour.word);
      at = Put(at + 4, "</td><td class=\"num\">");
      at = Put(PutShort(at, kShownDecimal[colour.red()]), "</td><td class=\"num\">");
      at = Put(PutShort(at, kShownDecimal[colour.green()]), "</td><td class=\"num\">");
      at = Put(PutShort(at, kShownDecimal[colour.blue()]), "</td><td class=\"name\">");
      return PutPadded(at, name);
    });
    out << "</tbody>\n</table>\n</div>\n";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const WalkEnd& walk) override {
    if (walk.inconsistency)
      out << "<p class=\"stopped\">The report stops here. " << HtmlText(Describe(*walk.inconsistency)) << "</p>\n";
    out << "<footer>" << Count(cars_, "car", "cars") << ", " << Count(colours_, "colour", "colours")
        << ".</footer>\n</body>\n</html>\n";
  }

 private:
  std::int64_t cars_ = 0;
  std::int64_t colours_ = 0;
  NameForms names_{NameThenRowEnd};
};

}  // namespace

std::unique_ptr<Document> MakeHtmlPage() {
  return std::make_unique<HtmlDocument>();
}

// A name from the files, as page text.
std::string HtmlText(std::string_view bytes) {
  std::string out;
  AppendForms(out, bytes, kHtmlBytes);
  return out;
}

// A file name as the caller names it, UTF-8, as page text: what is not UTF-8
// and control characters show as U+FFFD, the rest as names do.
std::string HtmlFileName(std::string_view name) {
  std::string out;
  DecodeUtf8(name, [&](char32_t code) {
    if (code < 0x80) {
      out.append(kHtmlBytes[code].view());
    } else {
      char bytes[4];
      out.append(bytes, PutUtf8(bytes, IsControl(code) ? char32_t{0xFFFD} : code));
    }
  });
  return out;
}

std::string SwatchColour(const Colour& colour) {
  return {'#',
          kExpandedHex[colour.red()][0],
          kExpandedHex[colour.red()][1],
          kExpandedHex[colour.green()][0],
          kExpandedHex[colour.green()][1],
          kExpandedHex[colour.blue()][0],
          kExpandedHex[colour.blue()][1]};
}

}  // namespace carcolor
