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
#include <variant>
#include <vector>

#include "core/car_files.h"

namespace carcolor {

// What differs of one car, in the documents' order: the new set's, each
// removed car after the car that came before it in the old set.
struct CarChange {
  enum class Kind { Added, Removed, Changed, Moved };
  Kind kind;
  std::optional<std::int64_t> old_index, new_index;  // none where the car is not in that set
  bool marked_changed = false, name_changed = false;
  std::int64_t colours_changed = 0, colours_added = 0, colours_removed = 0;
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

// Colour `j` of a matched car as each set has it, and how it differs.
struct ColourChange {
  enum class Kind { Same, Changed, Added, Removed };
  Kind kind;
  std::optional<Colour> old_colour, new_colour;
};

class SetDiff {
 public:
  // Walks both sets whole, matches their cars and compares them. The sets'
  // images must outlive the result.
  static std::variant<SetDiff, SetInconsistency> Compare(const CarSet& old_set, const CarSet& new_set);

  const std::vector<CarChange>& changes() const noexcept { return changes_; }
  const DiffSummary& summary() const noexcept { return summary_; }

  // A car of each set, read again: a set keeps no more than its cars'
  // identifiers, so that a comparison costs little memory beside the sets.
  Car OldCar(std::int64_t index) const { return ReadAgain(old_walk_, index, old_count_); }
  Car NewCar(std::int64_t index) const { return ReadAgain(new_walk_, index, new_count_); }
  // The cars a change is between; a car added has no old car, one removed no new.
  std::optional<Car> OldCar(const CarChange& change) const {
    return change.old_index ? std::optional(OldCar(*change.old_index)) : std::nullopt;
  }
  std::optional<Car> NewCar(const CarChange& change) const {
    return change.new_index ? std::optional(NewCar(*change.new_index)) : std::nullopt;
  }
  const CarWalk& old_walk() const noexcept { return old_walk_; }
  const CarWalk& new_walk() const noexcept { return new_walk_; }

  // Calls `visit(j, change)` for every colour position of a change's cars, as
  // OldCar and NewCar give them, that differs: all of an added or removed
  // car's, the differing ones of a changed car's, in order.
  template <class Visit>
  void ForEachColourChange(const std::optional<Car>& old_car, const std::optional<Car>& new_car, Visit&& visit) const;

  // Two colours, each with its name looked up in its own set.
  bool SameColour(const Colour& old_colour, const Colour& new_colour) const {
    if (old_colour.byte != new_colour.byte || old_colour.word != new_colour.word) return false;
    // One name table: one index is one name, though two indexes may be too.
    if (same_names_ && old_colour.name == new_colour.name) return true;
    return old_walk_.ColourName(old_colour.name) == new_walk_.ColourName(new_colour.name);
  }

 private:
  SetDiff(const CarSet& old_set, const CarSet& new_set);
  // Car `index` of a walk that has read every car of its set once.
  static Car ReadAgain(CarWalk& walk, std::int64_t index, std::int64_t count);

  // A walk keeps what it has found of its set's names, which reading a car
  // again looks up.
  mutable CarWalk old_walk_, new_walk_;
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
  ColourRun old_run, new_run;
  for (std::int64_t first = 0; first < std::max(old_count, new_count); first += ColourRun::kMost) {
    if (old_car) old_walk_.ReadColourRun(*old_car, first, old_run);
    if (new_car) new_walk_.ReadColourRun(*new_car, first, new_run);
    const std::int64_t end = std::min<std::int64_t>(first + ColourRun::kMost, std::max(old_count, new_count));
    for (std::int64_t j = first; j < end; ++j) {
      const auto k = static_cast<std::size_t>(j - first);
      ColourChange colour{ColourChange::Kind::Same, std::nullopt, std::nullopt};
      if (j < old_count) colour.old_colour = old_run[k];
      if (j < new_count) colour.new_colour = new_run[k];
      if (!colour.new_colour)
        colour.kind = ColourChange::Kind::Removed;
      else if (!colour.old_colour)
        colour.kind = ColourChange::Kind::Added;
      else if (!SameColour(*colour.old_colour, *colour.new_colour))
        colour.kind = ColourChange::Kind::Changed;
      if (colour.kind != ColourChange::Kind::Same) visit(j, colour);
    }
  }
}

}  // namespace carcolor
