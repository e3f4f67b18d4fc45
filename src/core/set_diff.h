// Two sets compared car by car and colour by colour: what carcolor-diff
// shows.
//
// Cars are matched by identifier, those that share one in a set in the order
// they come. The matched cars that keep their order are the longest such run
// (the longest increasing run of new positions, taken in the old order, as
// patience sorting finds it: of several, the one whose every car stands as
// early in the new set as a run of its length allows); a matched car outside
// it has moved. A matched car whose marker, name or any colour differs has
// changed; its colours are matched by position.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/car_files.h"

namespace carcolor {

// A car among those that share its identifier: the first of them is
// occurrence 0. Matched cars have the same occurrence in both sets.
struct CarPlace {
  std::uint32_t identifier = 0;
  std::int64_t occurrence = 0;
};

// What differs of one car, in the documents' order: the new set's, each
// removed car after the car that came before it in the old set.
struct CarChange {
  enum class Kind { Added, Removed, Changed, Moved };
  Kind kind;
  std::optional<std::int64_t> old_index, new_index;  // none where the car is not in that set
  bool marked_changed = false, name_changed = false;
  std::int64_t colours_changed = 0, colours_added = 0, colours_removed = 0;
  // Which of the cars of its identifier it is, in the old set (the new for a
  // car added); the car just before it in the new set, none for the new
  // set's first car and a car removed; and whether it stands outside the
  // order the two sets keep (a car moved, or changed and moved).
  std::int64_t occurrence = 0;
  std::optional<CarPlace> after = std::nullopt;
  bool moved = false;
};

// The colours that differ, over every car listed: a removed car's colours
// count as removed and an added car's as added.
struct DiffSummary {
  std::int64_t cars_added = 0, cars_removed = 0, cars_changed = 0, cars_moved = 0;
  std::int64_t colours_changed = 0, colours_added = 0, colours_removed = 0;

  bool same() const noexcept { return cars_added + cars_removed + cars_changed + cars_moved == 0; }
};

// One of the two sets cannot be walked.
struct SetInconsistency {
  bool old_set;
  Inconsistency inconsistency;
};

// Colour `j` of a matched car as each set has it, with its name looked up
// in its own set, and how it differs.
struct ColourChange {
  enum class Kind { Same, Changed, Added, Removed };
  Kind kind;
  std::optional<Colour> old_colour, new_colour;
  std::string_view old_name, new_name;  // empty where the car has no such colour
};

class SetDiff {
 public:
  // Walks both sets whole, matches their cars and compares them. The sets'
  // images must outlive the result.
  static std::variant<SetDiff, SetInconsistency> Compare(const CarSet& old_set, const CarSet& new_set);

  const std::vector<CarChange>& changes() const noexcept { return changes_; }
  const DiffSummary& summary() const noexcept { return summary_; }

  // The cars a change is between, read again: a comparison keeps no more
  // than its cars' identifiers, so that it costs little memory beside the
  // sets. A car added has no old car, one removed no new.
  std::optional<Car> OldCar(const CarChange& change) const {
    return ReadAgain(old_walk_, change.old_index, old_count_);
  }
  std::optional<Car> NewCar(const CarChange& change) const {
    return ReadAgain(new_walk_, change.new_index, new_count_);
  }

  // Calls `visit(j, change)` for every colour position of a change's cars, as
  // OldCar and NewCar give them, that differs: all of an added or removed
  // car's, the differing ones of a changed car's, in order.
  template <class Visit>
  void ForEachColourChange(const std::optional<Car>& old_car, const std::optional<Car>& new_car, Visit&& visit) const;

 private:
  SetDiff(const CarSet& old_set, const CarSet& new_set);
  // Car `index` of a set whose every car has been read and checked whole.
  static std::optional<Car> ReadAgain(const CarWalk& walk, const std::optional<std::int64_t>& index,
                                      std::int64_t count);

  // Two colours, each with its name looked up in its own set.
  bool SameColour(const Colour& old_colour, const Colour& new_colour) const {
    if (old_colour.byte != new_colour.byte || old_colour.word != new_colour.word) return false;
    // One name table: one index is one name, though two indexes may be too.
    if (same_names_ && old_colour.name == new_colour.name) return true;
    return old_walk_.ColourName(old_colour.name) == new_walk_.ColourName(new_colour.name);
  }

  CarWalk old_walk_, new_walk_;
  std::int64_t old_count_ = 0, new_count_ = 0;
  bool same_names_;  // both colortext files are the same bytes
  std::vector<CarChange> changes_;
  DiffSummary summary_;
};

template <class Visit>
void SetDiff::ForEachColourChange(const std::optional<Car>& old_car, const std::optional<Car>& new_car,
                                  Visit&& visit) const {
  const std::int64_t old_count = old_car ? old_car->colour_count() : 0;
  const std::int64_t new_count = new_car ? new_car->colour_count() : 0;
  const std::int64_t positions = std::max(old_count, new_count);
  ColourRun old_run, new_run;
  for (std::int64_t first = 0; first < positions; first += static_cast<std::int64_t>(ColourRun::kMost)) {
    if (old_car) old_walk_.ReadColourRun(*old_car, first, old_run);
    if (new_car) new_walk_.ReadColourRun(*new_car, first, new_run);
    const std::int64_t end = std::min(first + static_cast<std::int64_t>(ColourRun::kMost), positions);
    for (std::int64_t j = first; j < end; ++j) {
      const auto k = static_cast<std::size_t>(j - first);
      ColourChange colour{ColourChange::Kind::Same, std::nullopt, std::nullopt, {}, {}};
      if (j < old_count) colour.old_colour = old_run[k];
      if (j < new_count) colour.new_colour = new_run[k];
      if (!colour.new_colour)
        colour.kind = ColourChange::Kind::Removed;
      else if (!colour.old_colour)
        colour.kind = ColourChange::Kind::Added;
      else if (!SameColour(*colour.old_colour, *colour.new_colour))
        colour.kind = ColourChange::Kind::Changed;
      if (colour.kind == ColourChange::Kind::Same) continue;
      if (colour.old_colour) colour.old_name = old_walk_.ColourName(colour.old_colour->name);
      if (colour.new_colour) colour.new_name = new_walk_.ColourName(colour.new_colour->name);
      visit(j, colour);
    }
  }
}

}  // namespace carcolor
