// The comparison as CSV, in the report's CSV conventions: a header row, then
// one row per difference. A car added, removed or moved is one row; a car
// changed has a row per field of it that differs (marked, car_name) and per
// field of each colour that differs (byte, red, green, blue, word,
// colour_name), and a row per colour added or removed.
//
//   identifier,change,old_index,new_index,colour_index,field,old,new
//   0x00020010,changed,0,0,1,green,0,8
#include "core/diff_parts.h"

namespace carcolor {
namespace {

std::string Hex(unsigned value, int digits) {
  std::string text = "0x";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kHexDigits[(value >> shift) & 0xF];
  return text;
}

std::string Index(const std::optional<std::int64_t>& index) {
  return index ? std::to_string(*index) : std::string();
}

class DiffCsv final : public DiffDocument {
 public:
  void Begin(DocumentOutput& out, const SetDiff&, const DiffNames&) override {
    out << "identifier,change,old_index,new_index,colour_index,field,old,new\r\n";
    out.EndPiece();
  }

  void Car(DocumentOutput& out, const SetDiff& diff, const CarChange& change) override {
    const std::optional<carcolor::Car> old_car = diff.OldCar(change);
    const std::optional<carcolor::Car> new_car = diff.NewCar(change);
    const carcolor::Car& shown = new_car ? *new_car : *old_car;
    car_fields_ = Hex(std::uint32_t{shown.id_high} << 16 | shown.id_low, 8) + ",";
    std::string indexes = ",";
    indexes += Index(change.old_index) + "," + Index(change.new_index) + ",";
    if (change.kind != CarChange::Kind::Changed) {
      Row(out, ChangeName(change.kind), indexes, "", "", "", "");
      return;
    }
    if (change.marked_changed)
      Row(out, "changed", indexes, "", "marked", old_car->marked ? "1" : "0", new_car->marked ? "1" : "0");
    if (change.name_changed) Row(out, "changed", indexes, "", "car_name", Name(old_car->name), Name(new_car->name));
    diff.ForEachColourChange(old_car, new_car, [&](std::int64_t j, const ColourChange& colour) {
      const std::string index = std::to_string(j);
      if (colour.kind != ColourChange::Kind::Changed) {
        Row(out, ChangeName(colour.kind), indexes, index, "", "", "");
        return;
      }
      const Colour& a = *colour.old_colour;
      const Colour& b = *colour.new_colour;
      if (a.byte != b.byte) Row(out, "changed", indexes, index, "byte", Hex(a.byte, 2), Hex(b.byte, 2));
      if (a.red() != b.red())
        Row(out, "changed", indexes, index, "red", std::to_string(ShownComponent(a.red())),
            std::to_string(ShownComponent(b.red())));
      if (a.green() != b.green())
        Row(out, "changed", indexes, index, "green", std::to_string(ShownComponent(a.green())),
            std::to_string(ShownComponent(b.green())));
      if (a.blue() != b.blue())
        Row(out, "changed", indexes, index, "blue", std::to_string(ShownComponent(a.blue())),
            std::to_string(ShownComponent(b.blue())));
      if (a.word != b.word) Row(out, "changed", indexes, index, "word", Hex(a.word, 4), Hex(b.word, 4));
      const std::string_view old_name = diff.old_walk().ColourName(a.name);
      const std::string_view new_name = diff.new_walk().ColourName(b.name);
      if (old_name != new_name) Row(out, "changed", indexes, index, "colour_name", Name(old_name), Name(new_name));
    });
  }

 private:
  static std::string Name(std::string_view bytes) {
    std::string field;
    AppendCsvName(field, bytes);
    return field;
  }

  void Row(DocumentOutput& out, std::string_view change, const std::string& indexes, const std::string& colour,
           std::string_view field, const std::string& old_value, const std::string& new_value) {
    out << car_fields_ << change << indexes << colour << "," << field << "," << old_value << "," << new_value << "\r\n";
    out.EndPiece();
  }

  std::string car_fields_;
};

}  // namespace

std::unique_ptr<DiffDocument> MakeDiffCsv() {
  return std::make_unique<DiffCsv>();
}

}  // namespace carcolor
