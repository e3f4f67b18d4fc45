// The comparison as one self-contained page for a person: the two sets and
// the summary at the top, then each car that differs with what changed said
// in words and marks, its colours that differ old beside new, each as a
// swatch with its values and its name. Readable without colour vision (the
// marks and words say it all), in a light or dark scheme, and printable with
// exact colours.
#include "core/diff_parts.h"

namespace carcolor {
namespace {

constexpr std::string_view kPageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8"/>
<meta name="viewport" content="width=device-width, initial-scale=1"/>
<meta name="color-scheme" content="light dark"/>
<title>Colour comparison</title>
<style>
:root { --text: #1f2328; --muted: #59636e; --background: #fff; --line: #d0d7de; --added: #1a7f37;
        --removed: #cf222e; --changed: #9a6700; color-scheme: light dark; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e6edf3; --muted: #9ba6b2; --background: #0d1117; --line: #3d444d; --added: #3fb950;
          --removed: #f85149; --changed: #d29922; }
}
body { font: 15px/1.45 system-ui, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; color: var(--text);
       background: var(--background); max-width: 64rem; margin: 2rem auto; padding: 0 1.25rem; }
h1 { font-size: 1.6rem; font-weight: 600; margin: 0 0 .3rem; }
h2 { font-size: 1.05rem; font-weight: 600; margin: 0 0 .4rem; overflow-wrap: anywhere; }
.sources { color: var(--muted); margin: 0 0 .3rem; overflow-wrap: anywhere; }
.file, .id, .num, .code { font-family: ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; }
.summary { font-weight: 600; margin: .8rem 0 1.5rem; }
.same { font-weight: 600; }
section { border-left: .3rem solid var(--line); padding: .2rem 0 .2rem .9rem; margin: 0 0 1.5rem;
          break-inside: avoid; }
section.added { border-color: var(--added); }
section.removed { border-color: var(--removed); }
section.changed { border-color: var(--changed); }
.mark { display: inline-block; min-width: 1.2em; font-weight: 700; }
.what { color: var(--muted); margin: 0 0 .4rem; overflow-wrap: anywhere; }
.id { white-space: nowrap; margin-right: .5rem; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: .3rem .6rem; border-bottom: 1px solid var(--line); vertical-align: middle; }
th { font-size: .8rem; font-weight: 600; color: var(--muted); }
td.colour { overflow-wrap: anywhere; min-width: 10rem; }
.swatch { display: inline-block; width: 2.6rem; height: 1.3rem; border: 1px solid rgba(127, 127, 127, .5);
          border-radius: .3rem; vertical-align: middle; margin-right: .5rem; }
.code { font-size: .8rem; color: var(--muted); }
.none { color: var(--muted); font-style: italic; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media print {
  body { font-size: 10pt; max-width: none; margin: 0; padding: 0; color: #000; background: #fff; }
  .scroll { overflow: visible; }
}
</style>
</head>
<body>
<h1>Colour comparison</h1>
)";

std::string Files(const InputNames& names) {
  std::string text;
  for (const auto& [name, what] :
       {std::pair{names.colortext, "colour names"}, {names.colordata, "cars"}, {names.carinfo, "car details"}}) {
    if (name.empty()) continue;
    if (!text.empty()) text += ", ";
    text += "<span class=\"file\">" + HtmlFileName(name) + "</span> (" + what + ")";
  }
  return text;
}

// The mark and the word of a change.
std::string_view Mark(std::string_view change) {
  if (change == "added") return "+";
  if (change == "removed") return "\xE2\x88\x92";  // minus sign
  if (change == "moved") return "\xE2\x86\x95";    // up and down arrow
  return "~";
}

std::string CarTitle(const Car& car) {
  char identifier[10];
  PutHex4(identifier, car.id_high);
  identifier[4] = ' ';
  PutHex4(identifier + 5, car.id_low);
  return "<span class=\"id\">" + std::string(identifier, 9) + "</span>" + (car.marked ? "[R] " : "") +
         HtmlText(car.name);
}

// A colour's cell: its swatch, its code, values and name.
std::string ColourCell(const std::optional<Colour>& colour, const CarWalk& walk) {
  if (!colour) return "<td class=\"colour none\">none</td>";
  const std::string rgb = SwatchColour(*colour);
  char byte[2], word[4];
  PutHex2(byte, colour->byte);
  PutHex4(word, colour->word);
  const std::string values = "byte " + std::string(byte, 2) + ", word " + std::string(word, 4) + ", R " +
                             std::to_string(ShownComponent(colour->red())) + " G " +
                             std::to_string(ShownComponent(colour->green())) + " B " +
                             std::to_string(ShownComponent(colour->blue()));
  return "<td class=\"colour\"><span class=\"swatch\" style=\"background-color: " + rgb +
         "\"></span><span class=\"code\">" + rgb + " " + values + "</span> " + HtmlText(walk.ColourName(colour->name)) +
         "</td>";
}

// What differs of two colours, in words.
std::string Differs(const Colour& a, std::string_view a_name, const Colour& b, std::string_view b_name) {
  std::string fields;
  const auto note = [&](bool differs, std::string_view field) {
    if (!differs) return;
    if (!fields.empty()) fields += ", ";
    fields += field;
  };
  note(a.byte != b.byte, "byte");
  note(a.red() != b.red(), "red");
  note(a.green() != b.green(), "green");
  note(a.blue() != b.blue(), "blue");
  note(a.word != b.word && a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue(), "bit 15");
  note(a_name != b_name, "name");
  return fields;
}

class DiffPage final : public DiffDocument {
 public:
  void Begin(DocumentOutput& out, const SetDiff& diff, const DiffNames& names) override {
    out << kPageHead;
    out << "<p class=\"sources\">Old: " << Files(names.old_shown) << ".</p>\n";
    out << "<p class=\"sources\">New: " << Files(names.new_shown) << ".</p>\n";
    const DiffSummary& s = diff.summary();
    if (s.same()) out << "<p class=\"summary same\">The two sets are the same.</p>\n";
    out << "<p class=\"summary\">Cars: " << s.cars_added << " added, " << s.cars_removed << " removed, "
        << s.cars_changed << " changed, " << s.cars_moved << " moved. Colours: " << s.colours_changed << " changed, "
        << s.colours_added << " added, " << s.colours_removed << " removed.</p>\n";
    out.EndPiece();
  }

  void Car(DocumentOutput& out, const SetDiff& diff, const CarChange& change) override {
    const std::string_view change_name = ChangeName(change.kind);
    const std::optional<carcolor::Car> old_car = diff.OldCar(change);
    const std::optional<carcolor::Car> new_car = diff.NewCar(change);
    std::string what = change_name == "added"     ? "Added: only in the new set"
                       : change_name == "removed" ? "Removed: only in the old set"
                       : change_name == "moved"   ? "Moved: the same in both, in another place"
                                                  : "Changed";
    if (old_car && new_car)
      what += ", car " + std::to_string(*change.old_index + 1) + " of the old set and " +
              std::to_string(*change.new_index + 1) + " of the new";
    what += ".";
    if (change.marked_changed) what += std::string(" The marker ") + (old_car->marked ? "[R] is gone." : "[R] is new.");
    if (change.name_changed) what += " The name was " + HtmlText(old_car->name) + ".";
    out << "<section class=\"" << change_name << "\">\n<h2><span class=\"mark\" aria-hidden=\"true\">"
        << Mark(change_name) << "</span>" << CarTitle(new_car ? *new_car : *old_car) << "</h2>\n"
        << "<p class=\"what\">" << what << "</p>\n";
    out.EndPiece();
    bool table = false;
    diff.ForEachColourChange(old_car, new_car, [&](std::int64_t j, const ColourChange& colour) {
      if (!table) {
        out << "<div class=\"scroll\"><table>\n<thead><tr><th class=\"num\">Colour</th><th>Change</th>"
               "<th>Old</th><th>New</th></tr></thead>\n<tbody>\n";
        table = true;
      }
      std::string said(ChangeName(colour.kind));
      if (colour.kind == ColourChange::Kind::Changed)
        said += ": " + Differs(*colour.old_colour, diff.old_walk().ColourName(colour.old_colour->name),
                               *colour.new_colour, diff.new_walk().ColourName(colour.new_colour->name));
      out << "<tr><td class=\"num\">" << j + 1 << "</td><td><span class=\"mark\" aria-hidden=\"true\">"
          << Mark(ChangeName(colour.kind)) << "</span>" << said << "</td>"
          << ColourCell(colour.old_colour, diff.old_walk()) << ColourCell(colour.new_colour, diff.new_walk())
          << "</tr>\n";
      out.EndPiece();
    });
    if (table) out << "</tbody>\n</table></div>\n";
    out << "</section>\n";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const SetDiff& diff) override {
    out << "<footer class=\"what\">" << SummaryText(diff.summary()) << "</footer>\n</body>\n</html>\n";
  }
};

}  // namespace

std::unique_ptr<DiffDocument> MakeDiffPage() {
  return std::make_unique<DiffPage>();
}

}  // namespace carcolor
