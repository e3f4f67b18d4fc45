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

  const Car& OldCar(std::int64_t index) const { return old_cars_[static_cast<std::size_t>(index)]; }
  const Car& NewCar(std::int64_t index) const { return new_cars_[static_cast<std::size_t>(index)]; }
  const CarWalk& old_walk() const noexcept { return old_walk_; }
  const CarWalk& new_walk() const noexcept { return new_walk_; }

  // Calls `visit(j, change)` for every colour position of `change`'s car
  // that differs: all of an added or removed car's, the differing ones of a
  // changed car's, in order.
  template <class Visit>
  void ForEachColourChange(const CarChange& change, Visit&& visit) const;

 private:
  SetDiff(const CarSet& old_set, const CarSet& new_set) : old_walk_(old_set), new_walk_(new_set) {}

  CarWalk old_walk_, new_walk_;
  std::vector<Car> old_cars_, new_cars_;
  std::vector<CarChange> changes_;
  DiffSummary summary_;
};

// The colour names of two colours, looked up in their own sets.
bool SameColour(const Colour& a, const CarWalk& a_walk, const Colour& b, const CarWalk& b_walk);

template <class Visit>
void SetDiff::ForEachColourChange(const CarChange& change, Visit&& visit) const {
  const Car* old_car = change.old_index ? &OldCar(*change.old_index) : nullptr;
  const Car* new_car = change.new_index ? &NewCar(*change.new_index) : nullptr;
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
      else if (!SameColour(*colour.old_colour, old_walk_, *colour.new_colour, new_walk_))
        colour.kind = ColourChange::Kind::Changed;
      if (colour.kind != ColourChange::Kind::Same) visit(j, colour);
    }
  }
}

}  // namespace carcolor
