// The comparison as JSON: the six files, the summary and each car that
// differs, with the cars and colours as the report's JSON document has them.
//
//   {"old": {"colortext": "a.ct", "colordata": "a.cd", "carinfo": "a.ci"},
//   "new": {...},
//   "summary": {"cars_added": 0, ..., "colours_removed": 0},
//   "cars": [
//   {"identifier": "00020010", "change": "changed", "old_index": 0, "new_index": 0,
//    "occurrence": 0, "after": {"identifier": "0002000F", "occurrence": 0}, "moved": false,
//    "old": {...}, "new": {...}, "colours": [
//     {"index": 0, "change": "changed", "old": {...}, "new": {...}}]}
//   ]}
#include "core/diff_parts.h"

namespace carcolor {
namespace {

void AppendFiles(std::string& out, const InputNames& names) {
  out += "{\"colortext\": ";
  AppendJsonFileName(out, names.colortext);
  out += ", \"colordata\": ";
  AppendJsonFileName(out, names.colordata);
  out += ", \"carinfo\": ";
  AppendJsonFileName(out, names.carinfo);
  out += "}";
}

// An index that is not set gives null, so its key is written for every car, whichever set lacks
// it.
void AppendIndex(std::string& out, const std::optional<std::int64_t>& index) {
  out += index ? std::to_string(*index) : "null";
}

// Reads `*index` unchecked once there is a car, so a car must come with its index. A set without
// the car gives null.
void AppendCar(std::string& out, const std::optional<std::int64_t>& index, const std::optional<Car>& car) {
  if (!car) {
    out += "null";
    return;
  }
  AppendJsonCar(out, *index, *car);
  // AppendJsonCar leaves its object open; closing it here keeps the colours out of it, as they go
  // in the change's own array.
  out += "}";
}

// A side without the colour gives null, so each entry has both "old" and "new".
void AppendColour(std::string& out, std::int64_t j, const std::optional<Colour>& colour, std::string_view name) {
  if (!colour)
    out += "null";
  else
    AppendJsonColour(out, j, *colour, name);
}

// Begin leaves the outer object and its "cars" array open, each Car adds one element, and End
// closes both, so they must be called in that order. `first_` is never set back, so one object
// serves for one document.
class DiffJson final : public DiffDocument {
 public:
  void Begin(DocumentOutput& out, const DiffSummary& summary, const DiffNames& names) override {
    std::string head = "{\"old\": ";
    AppendFiles(head, names.old_set);
    head += ",\n\"new\": ";
    AppendFiles(head, names.new_set);
    head += ",\n\"summary\": ";
    AppendSummaryJson(head, summary);
    head += ",\n\"cars\": [";
    out << head;
    out.EndPiece();
  }

  void Car(DocumentOutput& out, const CarDiff& car) override {
    const CarChange& change = car.change;
    // The separator goes before each car but the first, so no comma is left after the last. The
    // assign drops the text of the piece before and can reuse its memory.
    piece_.assign(first_ ? "\n" : ",\n");
    first_ = false;
    piece_ += "{\"identifier\": \"";
    // With nothing between the halves, 0x00020010 becomes "00020010".
    piece_ += IdentifierText(car.shown(), "");
    piece_ += "\", \"change\": \"";
    piece_ += ChangeName(change.kind);
    piece_ += "\", \"old_index\": ";
    AppendIndex(piece_, change.old_index);
    piece_ += ", \"new_index\": ";
    AppendIndex(piece_, change.new_index);
    piece_ += ", \"occurrence\": " + std::to_string(change.occurrence) + ", \"after\": ";
    if (change.after) {
      piece_ += "{\"identifier\": \"";
      piece_ += IdentifierText(change.after->identifier, "");
      piece_ += "\", \"occurrence\": " + std::to_string(change.after->occurrence) + "}";
    } else {
      piece_ += "null";
    }
    piece_ += change.moved ? ", \"moved\": true" : ", \"moved\": false";
    piece_ += ", \"old\": ";
    AppendCar(piece_, change.old_index, car.old_car);
    piece_ += ", \"new\": ";
    AppendCar(piece_, change.new_index, car.new_car);
    piece_ += ", \"colours\": [";
    // The car's head has to go out before the colours are visited, since the visitor refills
    // `piece_`. Ending a piece here and after each colour also spares gathering a car with many
    // colours whole.
    out << piece_;
    out.EndPiece();
    bool first_colour = true;
    car.ForEachColour([&](std::int64_t j, const ColourChange& colour) {
      piece_.assign(first_colour ? "\n  " : ",\n  ");
      first_colour = false;
      // The index counts from zero, where the page shows `j + 1`.
      piece_ += "{\"index\": " + std::to_string(j) + ", \"change\": \"";
      piece_ += ChangeName(colour.kind);
      piece_ += "\", \"old\": ";
      AppendColour(piece_, j, colour.old_colour, colour.old_name);
      piece_ += ", \"new\": ";
      AppendColour(piece_, j, colour.new_colour, colour.new_name);
      piece_ += "}";
      out << piece_;
      out.EndPiece();
    });
    // Also closes a car for which no colour was visited, whose array is then empty.
    out << "]}";
    out.EndPiece();
  }

  // Ends no piece: these last bytes go out when WriteGuarded calls Finish.
  void End(DocumentOutput& out, const DiffSummary&) override { out << "\n]}\n"; }

 private:
  std::string piece_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<DiffDocument> MakeDiffJson() {
  return std::make_unique<DiffJson>();
}

}  // namespace carcolor
