// The comparison as one self-contained page for a person: the two sets and
// the summary at the top, then each car that differs with what changed said
// in words and marks, its colours that differ old beside new, each as a
// swatch with its values and its name, each set named by its files as they
// were given, folders and all. Readable without colour vision (the marks and
// words say it all), in a light or dark scheme, and printed light with exact
// colours.
#include "core/diff_parts.h"

namespace carcolor {
namespace {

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

// The mark of a change, which the words beside it say too.
constexpr std::string_view kAddedMark = "+";
constexpr std::string_view kRemovedMark = "\xE2\x88\x92";  // minus sign
constexpr std::string_view kMovedMark = "\xE2\x86\x95";    // up and down arrow
constexpr std::string_view kChangedMark = "~";

std::string_view Mark(CarChange::Kind kind) {
  switch (kind) {
    case CarChange::Kind::Added: return kAddedMark;
    case CarChange::Kind::Removed: return kRemovedMark;
    case CarChange::Kind::Moved: return kMovedMark;
    case CarChange::Kind::Changed: break;
  }
  return kChangedMark;
}

std::string_view Mark(ColourChange::Kind kind) {
  switch (kind) {
    case ColourChange::Kind::Added: return kAddedMark;
    case ColourChange::Kind::Removed: return kRemovedMark;
    case ColourChange::Kind::Same:
    case ColourChange::Kind::Changed: break;
  }
  return kChangedMark;
}

// What a change is, in words.
std::string_view Said(CarChange::Kind kind) {
  switch (kind) {
    case CarChange::Kind::Added: return "Added: only in the new set";
    case CarChange::Kind::Removed: return "Removed: only in the old set";
    case CarChange::Kind::Moved: return "Moved: the same in both, in another place";
    case CarChange::Kind::Changed: break;
  }
  return "Changed";
}

std::string CarTitle(const CarHead& car) {
  return "<span class=\"id\">" + IdentifierText(car, " ") + "</span>" + (car.marked ? "[R] " : "") + HtmlText(car.name);
}

// A colour's cell: its swatch, its code, values and name.
std::string ColourCell(const std::optional<Colour>& colour, std::string_view name) {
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
         "\"></span><span class=\"code\">" + rgb + " " + values + "</span> " + HtmlText(name) + "</td>";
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
  void Begin(DocumentOutput& out, const DiffSummary& summary, const DiffNames& names) override {
    PutPageHead(out, "Colour comparison");
    out << "<p class=\"sources\">Old: " << Files(names.old_set) << ".</p>\n";
    out << "<p class=\"sources\">New: " << Files(names.new_set) << ".</p>\n";
    if (summary.same()) out << "<p class=\"summary same\">The two sets are the same.</p>\n";
    out << "<p class=\"summary\">" << SummaryText(summary, true) << "</p>\n";
    out.EndPiece();
  }

  void Car(DocumentOutput& out, const CarDiff& car) override {
    const CarChange& change = car.change;
    std::string what(Said(change.kind));
    if (car.old_car && car.new_car)
      what += ", car " + std::to_string(*change.old_index + 1) + " of the old set and " +
              std::to_string(*change.new_index + 1) + " of the new";
    what += ".";
    if (change.marked_changed)
      what += std::string(" The marker ") + (car.old_car->marked ? "[R] is gone." : "[R] is new.");
    if (change.name_changed) what += " The name was " + HtmlText(car.old_car->name) + ".";
    out << "<section class=\"" << ChangeName(change.kind) << "\">\n<h2><span class=\"mark\" aria-hidden=\"true\">"
        << Mark(change.kind) << "</span>" << CarTitle(car.shown()) << "</h2>\n"
        << "<p class=\"what\">" << what << "</p>\n";
    out.EndPiece();
    bool table = false;
    car.ForEachColour([&](std::int64_t j, const ColourChange& colour) {
      if (!table) {
        out << "<div class=\"scroll\"><table>\n<thead><tr><th class=\"num\">Colour</th><th>Change</th>"
               "<th>Old</th><th>New</th></tr></thead>\n<tbody>\n";
        table = true;
      }
      std::string said(ChangeName(colour.kind));
      if (colour.kind == ColourChange::Kind::Changed)
        said += ": " + Differs(*colour.old_colour, colour.old_name, *colour.new_colour, colour.new_name);
      out << "<tr><td class=\"num\">" << j + 1 << "</td><td><span class=\"mark\" aria-hidden=\"true\">"
          << Mark(colour.kind) << "</span>" << said << "</td>" << ColourCell(colour.old_colour, colour.old_name)
          << ColourCell(colour.new_colour, colour.new_name) << "</tr>\n";
      out.EndPiece();
    });
    if (table) out << "</tbody>\n</table></div>\n";
    out << "</section>\n";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const DiffSummary& summary) override {
    out << "<footer class=\"what\">" << SummaryText(summary) << "</footer>\n</body>\n</html>\n";
  }
};

}  // namespace

std::unique_ptr<DiffDocument> MakeDiffPage() {
  return std::make_unique<DiffPage>();
}

}  // namespace carcolor
