// The comparison as CSV, in the report's CSV conventions: a header row, then
// one row per difference. A car moved is one row. A car changed has a row per
// field of it that differs (marked, car_name) and per field of each colour
// that differs (byte, red, green, blue, word, colour_name). A car added or
// removed, and a colour added or removed, has a row for each of its fields,
// its value under `new` or `old`: nothing of it is left out.
//
//   identifier,change,old_index,new_index,colour_index,field,old,new
//   0x00020010,changed,0,0,1,green,0,8
//   0x00020010,added,0,0,2,byte,,0x1A
#include "core/diff_parts.h"

namespace carcolor {
namespace {

// ",OLD_INDEX,NEW_INDEX,", each empty where the car is not in that set.
std::string Indexes(const CarChange& change) {
  std::string text(1, ',');
  if (change.old_index) text += std::to_string(*change.old_index);
  text += ',';
  if (change.new_index) text += std::to_string(*change.new_index);
  text += ',';
  return text;
}

std::string Hex(unsigned value, int digits) {
  std::string text;
  AppendCsvHex(text, value, digits);
  return text;
}

std::string Name(std::string_view bytes) {
  std::string field;
  AppendCsvName(field, bytes);
  return field;
}

// A colour's fields, named and written as the report's CSV columns have
// them, in their order.
using ColourFields = std::array<std::pair<std::string_view, std::string>, 6>;
ColourFields FieldsOf(const Colour& colour, std::string_view name) {
  return {{{"byte", Hex(colour.byte, 2)},
           {"red", std::to_string(ShownComponent(colour.red()))},
           {"green", std::to_string(ShownComponent(colour.green()))},
           {"blue", std::to_string(ShownComponent(colour.blue()))},
           {"word", Hex(colour.word, 4)},
           {"colour_name", Name(name)}}};
}

class DiffCsv final : public DiffDocument {
 public:
  void Begin(DocumentOutput& out, const DiffSummary&, const DiffNames&) override {
    out << "identifier,change,old_index,new_index,colour_index,field,old,new\r\n";
    out.EndPiece();
  }

  void Car(DocumentOutput& out, const CarDiff& car) override {
    car_fields_.clear();
    AppendCsvHex(car_fields_, car.shown().identifier(), 8);
    car_fields_ += ',';
    indexes_ = Indexes(car.change);
    const std::string_view change = ChangeName(car.change.kind);
    switch (car.change.kind) {
      case CarChange::Kind::Moved: Row(out, change, "", "", "", ""); return;
      case CarChange::Kind::Added:
      case CarChange::Kind::Removed: {
        const bool added = car.change.kind == CarChange::Kind::Added;
        const CarHead& whole = car.shown();
        Values(out, change, "", "marked", whole.marked ? "1" : "0", added);
        Values(out, change, "", "car_name", Name(whole.name), added);
        break;
      }
      case CarChange::Kind::Changed:
        if (car.change.marked_changed)
          Row(out, change, "", "marked", car.old_car->marked ? "1" : "0", car.new_car->marked ? "1" : "0");
        if (car.change.name_changed) Row(out, change, "", "car_name", Name(car.old_car->name), Name(car.new_car->name));
        break;
    }
    car.ForEachColour([&](std::int64_t j, const ColourChange& colour) {
      const std::string index = std::to_string(j);
      // Every colour of a car added or removed is added or removed with it.
      if (colour.kind != ColourChange::Kind::Changed) {
        const bool added = colour.kind == ColourChange::Kind::Added;
        for (const auto& [field, value] :
             added ? FieldsOf(*colour.new_colour, colour.new_name) : FieldsOf(*colour.old_colour, colour.old_name))
          Values(out, ChangeName(colour.kind), index, field, value, added);
        return;
      }
      const ColourFields a = FieldsOf(*colour.old_colour, colour.old_name);
      const ColourFields b = FieldsOf(*colour.new_colour, colour.new_name);
      for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].second != b[k].second) Row(out, change, index, a[k].first, a[k].second, b[k].second);
    });
  }

 private:
  // A field that is only in one set: its value under `new` when it was
  // added, under `old` when it was removed.
  void Values(DocumentOutput& out, std::string_view change, std::string_view colour, std::string_view field,
              const std::string& value, bool added) {
    Row(out, change, colour, field, added ? "" : value, added ? value : "");
  }

  void Row(DocumentOutput& out, std::string_view change, std::string_view colour, std::string_view field,
           std::string_view old_value, std::string_view new_value) {
    out << car_fields_ << change << indexes_ << colour << "," << field << "," << old_value << "," << new_value
        << "\r\n";
    out.EndPiece();
  }

  std::string car_fields_, indexes_;
};

}  // namespace

std::unique_ptr<DiffDocument> MakeDiffCsv() {
  return std::make_unique<DiffCsv>();
}

}  // namespace carcolor
