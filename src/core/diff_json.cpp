// The comparison as JSON: the six files, the summary and each car that
// differs, with the cars and colours as the report's JSON document has them.
//
//   {"old": {"colortext": "a.ct", "colordata": "a.cd", "carinfo": "a.ci"},
//   "new": {...},
//   "summary": {"cars_added": 0, ..., "colours_removed": 0},
//   "cars": [
//   {"identifier": "00020010", "change": "changed", "old_index": 0, "new_index": 0,
//    "old": {...}, "new": {...}, "colours": [
//     {"index": 0, "change": "changed", "old": {...}, "new": {...}}]}
//   ]}
#include "core/diff_parts.h"

namespace carcolor {
namespace {

// A file name as the caller gives it, UTF-8, as a JSON string: what is not
// UTF-8 shows as U+FFFD, control characters as escapes.
void AppendJsonName(std::string& out, std::string_view name) {
  out += '"';
  DecodeUtf8(name, [&](char32_t code) {
    char bytes[6];
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (IsControl(code)) {
      const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[(code >> 4) & 0xF], kHexDigits[code & 0xF]};
      out.append(escape, 6);
    } else {
      out.append(bytes, PutUtf8(bytes, code));
    }
  });
  out += '"';
}

void AppendFiles(std::string& out, const InputNames& names) {
  out += "{\"colortext\": ";
  AppendJsonName(out, names.colortext);
  out += ", \"colordata\": ";
  AppendJsonName(out, names.colordata);
  out += ", \"carinfo\": ";
  AppendJsonName(out, names.carinfo);
  out += "}";
}

void AppendIndex(std::string& out, const std::optional<std::int64_t>& index) {
  out += index ? std::to_string(*index) : "null";
}

class DiffJson final : public DiffDocument {
 public:
  void Begin(DocumentOutput& out, const SetDiff& diff, const DiffNames& names) override {
    const DiffSummary& s = diff.summary();
    std::string head = "{\"old\": ";
    AppendFiles(head, names.old_given);
    head += ",\n\"new\": ";
    AppendFiles(head, names.new_given);
    head += ",\n\"summary\": {\"cars_added\": " + std::to_string(s.cars_added) +
            ", \"cars_removed\": " + std::to_string(s.cars_removed) +
            ", \"cars_changed\": " + std::to_string(s.cars_changed) +
            ", \"cars_moved\": " + std::to_string(s.cars_moved) +
            ", \"colours_changed\": " + std::to_string(s.colours_changed) +
            ", \"colours_added\": " + std::to_string(s.colours_added) +
            ", \"colours_removed\": " + std::to_string(s.colours_removed) + "},\n\"cars\": [";
    out << head;
    out.EndPiece();
  }

  void Car(DocumentOutput& out, const SetDiff& diff, const CarChange& change) override {
    const std::optional<carcolor::Car> old_car = diff.OldCar(change);
    const std::optional<carcolor::Car> new_car = diff.NewCar(change);
    const carcolor::Car& shown = new_car ? *new_car : *old_car;
    char identifier[8];
    PutHex4(identifier, shown.id_high);
    PutHex4(identifier + 4, shown.id_low);
    piece_.assign(first_ ? "\n" : ",\n");
    first_ = false;
    piece_ += "{\"identifier\": \"";
    piece_.append(identifier, sizeof identifier);
    piece_ += "\", \"change\": \"";
    piece_ += ChangeName(change.kind);
    piece_ += "\", \"old_index\": ";
    AppendIndex(piece_, change.old_index);
    piece_ += ", \"new_index\": ";
    AppendIndex(piece_, change.new_index);
    piece_ += ", \"old\": ";
    AppendCar(piece_, change.old_index, old_car);
    piece_ += ", \"new\": ";
    AppendCar(piece_, change.new_index, new_car);
    piece_ += ", \"colours\": [";
    out << piece_;
    out.EndPiece();
    bool first_colour = true;
    diff.ForEachColourChange(old_car, new_car, [&](std::int64_t j, const ColourChange& colour) {
      piece_.assign(first_colour ? "\n  " : ",\n  ");
      first_colour = false;
      piece_ += "{\"index\": " + std::to_string(j) + ", \"change\": \"";
      piece_ += ChangeName(colour.kind);
      piece_ += "\", \"old\": ";
      AppendColour(piece_, j, colour.old_colour, diff.old_walk());
      piece_ += ", \"new\": ";
      AppendColour(piece_, j, colour.new_colour, diff.new_walk());
      piece_ += "}";
      out << piece_;
      out.EndPiece();
    });
    out << "]}";
    out.EndPiece();
  }

  void End(DocumentOutput& out, const SetDiff&) override { out << "\n]}\n"; }

 private:
  static void AppendCar(std::string& out, const std::optional<std::int64_t>& index,
                        const std::optional<carcolor::Car>& car) {
    if (!car) {
      out += "null";
      return;
    }
    AppendJsonCar(out, *index, *car);
    out += "}";
  }
  static void AppendColour(std::string& out, std::int64_t j, const std::optional<Colour>& colour, const CarWalk& walk) {
    if (!colour)
      out += "null";
    else
      AppendJsonColour(out, j, *colour, walk.ColourName(colour->name));
  }

  std::string piece_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<DiffDocument> MakeDiffJson() {
  return std::make_unique<DiffJson>();
}

}  // namespace carcolor
