// The comparison as text: the report's own lines, each after a mark as a
// unified diff has it ("+ " only in the new set, "- " only in the old, "  "
// in both), showing only what differs, then a summary line.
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
  void Car(DocumentOutput& out, const SetDiff& diff, const CarChange& change) override {
    const std::optional<carcolor::Car> old_car = diff.OldCar(change);
    const std::optional<carcolor::Car> new_car = diff.NewCar(change);
    if (old_car && (!new_car || change.marked_changed || change.name_changed))
      Line(out, "- ", [&](std::string& line) { AppendCarLine(line, *old_car); });
    if (new_car && (!old_car || change.marked_changed || change.name_changed))
      Line(out, "+ ", [&](std::string& line) { AppendCarLine(line, *new_car); });
    if (old_car && new_car && !change.marked_changed && !change.name_changed)
      Line(out, "  ", [&](std::string& line) { AppendCarLine(line, *new_car); });
    diff.ForEachColourChange(old_car, new_car, [&](std::int64_t, const ColourChange& colour) {
      if (colour.old_colour)
        Line(out, "- ", [&](std::string& line) {
          AppendColourLine(line, *colour.old_colour, diff.old_walk().ColourName(colour.old_colour->name));
        });
      if (colour.new_colour)
        Line(out, "+ ", [&](std::string& line) {
          AppendColourLine(line, *colour.new_colour, diff.new_walk().ColourName(colour.new_colour->name));
        });
    });
  }

  void End(DocumentOutput& out, const SetDiff& diff) override {
    out << SummaryText(diff.summary()) << "\r\n";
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
