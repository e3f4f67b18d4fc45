// The comparison as text: the report's own lines, each after a mark as a
// unified diff has it ("+ " only in the new set, "- " only in the old, "  "
// in both), showing only what differs, then a summary line. What the report
// leaves out it cannot show either: a colour that differs in bit 15 alone
// gives two equal lines, and a car that moved its line alone; the other
// forms say both.
//
//   - 0002 0010 [R]Coupe
//   + 0002 0010 [R]Coupe GT
//   -                05 (R:248 G:000 B:000) Red
//   +                05 (R:248 G:008 B:000) Red
//   cars: 0 added, 0 removed, 1 changed, 0 moved; colours: 1 changed, 0 added, 0 removed
#include "core/diff_parts.h"

namespace carcolor {
namespace {

class DiffText final : public DiffDocument {
 public:
  void Car(DocumentOutput& out, const CarDiff& car) override {
    // A car line once where only its colours differ, twice where it does.
    if (car.old_car && (!car.new_car || car.head_changed()))
      Line(out, "- ", [&](std::string& line) { AppendCarLine(line, *car.old_car); });
    if (car.new_car && (!car.old_car || car.head_changed()))
      Line(out, "+ ", [&](std::string& line) { AppendCarLine(line, *car.new_car); });
    if (car.old_car && car.new_car && !car.head_changed())
      Line(out, "  ", [&](std::string& line) { AppendCarLine(line, *car.new_car); });
    car.ForEachColour([&](std::int64_t, const ColourChange& colour) {
      if (colour.old_colour)
        Line(out, "- ", [&](std::string& line) { AppendColourLine(line, *colour.old_colour, colour.old_name); });
      if (colour.new_colour)
        Line(out, "+ ", [&](std::string& line) { AppendColourLine(line, *colour.new_colour, colour.new_name); });
    });
  }

  void End(DocumentOutput& out, const DiffSummary& summary) override {
    out << SummaryText(summary) << "\r\n";
    out.EndPiece();
  }

 private:
  template <class Make>
  void Line(DocumentOutput& out, std::string_view mark, Make&& make) {
    line_.assign(mark);
    make(line_);
    out << line_;
    out.EndPiece();
  }

  std::string line_;
};

}  // namespace

std::unique_ptr<DiffDocument> MakeDiffText() {
  return std::make_unique<DiffText>();
}

}  // namespace carcolor
