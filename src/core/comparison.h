// A comparison as carcolor-diff -f json writes it, read back: each car that
// differs as a change that can be carried onto another set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/set_diff.h"

namespace carcolor {

// A colour as the comparison gives it; its name as the files hold names,
// single bytes.
struct ColourValue {
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  std::string name;

  bool operator==(const ColourValue&) const = default;
};

// A car as the comparison gives it, its colours aside.
struct CarValue {
  std::uint32_t identifier = 0;
  bool marked = false;
  std::string name;

  bool operator==(const CarValue&) const = default;
};

// Colour position `index` of a car, as it was and as it is.
struct ColourEdit {
  std::int64_t index = 0;
  ColourChange::Kind kind = ColourChange::Kind::Changed;
  std::optional<ColourValue> old_colour, new_colour;
};

// One element of the comparison's cars: one change.
struct CarEdit {
  CarChange::Kind kind = CarChange::Kind::Changed;
  std::uint32_t identifier = 0;
  std::int64_t occurrence = 0;
  std::optional<CarPlace> after;
  bool moved = false;
  std::optional<CarValue> old_car, new_car;
  std::vector<ColourEdit> colours;  // by position, in order
  std::string_view text;            // the element as the comparison has it

  bool head_changed() const { return old_car && new_car && *old_car != *new_car; }
};

struct Comparison {
  std::string_view old_files, new_files;  // their objects as the comparison has them
  std::vector<CarEdit> cars;
};

// The comparison in `json`, or what is wrong with it and where: "cars[2].
// change: "renamed" is not added, removed, changed or moved (line 5, column
// 35)".
std::variant<Comparison, std::string> ReadComparison(std::string_view json);

// The summary of `cars`, counted as a comparison counts its own.
DiffSummary SummaryOf(const std::vector<const CarEdit*>& cars);

// A comparison of `cars` of `comparison` alone, in its own shape: its files,
// the summary of those cars, and each as the comparison has it.
std::string ComparisonOf(const Comparison& comparison, const std::vector<const CarEdit*>& cars);

}  // namespace carcolor
