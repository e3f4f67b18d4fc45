// The report as one self-contained page: a table per car with a swatch of
// each colour, aligned columns, print rules with exact colours.
#include "core/document_parts.h"

namespace carcolor {
namespace {

// The full 0-255 range, 31 giving 255, for showing the colour itself.
unsigned Expanded(unsigned component) {
  return (component * 255 + 15) / 31;
}

std::string HtmlText(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    const char32_t code = DecodeWindows1252(static_cast<unsigned char>(byte));
    switch (code) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Control characters have no place in a page's text.
        if (IsControl(code)) {
          out += "\uFFFD";
        } else {
          AppendUtf8(out, code);
        }
    }
  }
  return out;
}

constexpr std::string_view kPageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8"/>
<meta name="viewport" content="width=device-width, initial-scale=1"/>
<title>Colour report</title>
<style>
body { font: 15px/1.45 system-ui, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; color: #1f2328;
       background: #fff; max-width: 60rem; margin: 2rem auto; padding: 0 1.25rem; }
h1 { font-size: 1.6rem; font-weight: 600; margin: 0 0 .3rem; }
.legend { color: #59636e; margin: 0 0 2rem; max-width: 44rem; }
table { border-collapse: collapse; table-layout: fixed; width: 100%; margin: 0 0 1.75rem; break-inside: avoid; }
th:first-child { width: 9.5rem; }
th.num { width: 4.5rem; }
caption { text-align: left; font-size: 1.05rem; font-weight: 600; padding: 0 0 .4rem; }
caption .id { font: .95rem ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace;
              color: #59636e; margin-right: .8rem; }
caption .marker { font-size: .75rem; font-weight: 600; color: #7d4e00; background: #fff8c5;
                  border: 1px solid #d4a72c; border-radius: .3rem; padding: .05rem .35rem; margin-right: .5rem; }
th, td { text-align: left; padding: .35rem .7rem; border-bottom: 1px solid #e4e7eb; vertical-align: middle; }
th { font-size: .8rem; font-weight: 600; color: #59636e; border-bottom: 1px solid #c8ced6; }
.num { text-align: right; font-family: ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; }
.swatch { display: inline-block; width: 3rem; height: 1.4rem; border: 1px solid rgba(0, 0, 0, .2);
          border-radius: .3rem; vertical-align: middle; margin-right: .6rem; }
.code { font: .8rem ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; color: #59636e; }
.none { color: #59636e; font-style: italic; }
.stopped { color: #82071e; background: #ffebe9; border: 1px solid #ff818266; border-radius: .4rem;
           padding: .6rem .9rem; }
footer { color: #59636e; font-size: .85rem; margin-top: 2rem; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media print {
  body { font-size: 10pt; max-width: none; margin: 0; padding: 0; }
  .legend { margin-bottom: 1rem; }
  th, td { padding: .15rem .5rem; }
}
</style>
</head>
<body>
<h1>Colour report</h1>
<p class="legend">One table per car: its identifier, the marker [R] where the car has one, and its name; then a row
per paint colour. Each swatch shows the colour with its 5-bit components stretched to the full range, 0 to 255 (31 is
255). The columns R, G and B give the components as the text report does, times 8, from 0 to 248.</p>
)";

class HtmlDocument final : public Document {
 public:
  void Begin(DocumentOutput& out, const CarSet&) override { out << kPageHead; }

  void Car(DocumentOutput& out, std::int64_t, const carcolor::Car& car, const CarWalk& walk) override {
    ++cars_;
    out << "<table>\n<caption><span class=\"id\">" << Hex(car.id_high, 4) << " " << Hex(car.id_low, 4) << "</span>";
    if (car.marked) out << "<span class=\"marker\">[R]</span>";
    out << HtmlText(car.name) << "</caption>\n";
    out << "<thead><tr><th>Colour</th><th class=\"num\">Byte</th><th class=\"num\">R</th><th class=\"num\">G</th>"
           "<th class=\"num\">B</th><th>Name</th></tr></thead>\n<tbody>\n";
    if (car.colour_count == 0) out << "<tr><td colspan=\"6\" class=\"none\">No colours</td></tr>\n";
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      const Colour colour = walk.ReadColour(car, j);
      ++colours_;
      std::string rgb = "#";
      for (const unsigned component : {colour.red(), colour.green(), colour.blue()}) rgb += Hex(Expanded(component), 2);
      out << "<tr><td><span class=\"swatch\" style=\"background-color: " << rgb << "\"></span><span class=\"code\">"
          << rgb << "</span></td><td class=\"num\">" << Hex(colour.byte, 2) << "</td><td class=\"num\">"
          << ShownComponent(colour.red()) << "</td><td class=\"num\">" << ShownComponent(colour.green())
          << "</td><td class=\"num\">" << ShownComponent(colour.blue()) << "</td><td>" << HtmlText(colour.name)
          << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const WalkEnd& walk) override {
    if (walk.inconsistency)
      out << "<p class=\"stopped\">The report stops here. " << HtmlText(Describe(*walk.inconsistency)) << "</p>\n";
    out << "<footer>" << cars_ << (cars_ == 1 ? " car, " : " cars, ") << colours_
        << (colours_ == 1 ? " colour." : " colours.") << "</footer>\n</body>\n</html>\n";
  }

 private:
  std::int64_t cars_ = 0;
  std::int64_t colours_ = 0;
};

}  // namespace

std::unique_ptr<Document> MakeHtmlPage() {
  return std::make_unique<HtmlDocument>();
}

}  // namespace carcolor
