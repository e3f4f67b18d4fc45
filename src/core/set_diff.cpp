#include "core/set_diff.h"

#include <algorithm>
#include <numeric>

namespace carcolor {
namespace {

// Every car of a set, read with `walk`, or where it cannot be read.
std::optional<Inconsistency> ReadAll(CarWalk& walk, std::vector<Car>& cars) {
  const auto count = walk.CarCount();
  if (const auto* inconsistency = std::get_if<Inconsistency>(&count)) return *inconsistency;
  const std::int64_t car_count = std::get<std::int64_t>(count);
  cars.reserve(static_cast<std::size_t>(std::max<std::int64_t>(car_count, 0)));
  for (std::int64_t index = 0; index < car_count; ++index) {
    auto read = walk.ReadCar(index, car_count);
    if (auto* inconsistency = std::get_if<Inconsistency>(&read)) return *inconsistency;
    cars.push_back(std::get<Car>(std::move(read)));
  }
  return std::nullopt;
}

std::uint32_t IdentifierOf(const Car& car) {
  return std::uint32_t{car.id_high} << 16 | car.id_low;
}

// For each car of `from`, the index of its match in `to`, or -1: cars of one
// identifier are matched in the order they come in each set.
void Match(const std::vector<Car>& from, const std::vector<Car>& to, std::vector<std::int64_t>& from_match,
           std::vector<std::int64_t>& to_match) {
  const auto by_identifier = [](const std::vector<Car>& cars) {
    std::vector<std::int64_t> order(cars.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
      return IdentifierOf(cars[static_cast<std::size_t>(a)]) < IdentifierOf(cars[static_cast<std::size_t>(b)]);
    });
    return order;
  };
  const std::vector<std::int64_t> from_order = by_identifier(from), to_order = by_identifier(to);
  from_match.assign(from.size(), -1);
  to_match.assign(to.size(), -1);
  for (std::size_t a = 0, b = 0; a < from_order.size() && b < to_order.size();) {
    const std::uint32_t from_id = IdentifierOf(from[static_cast<std::size_t>(from_order[a])]);
    const std::uint32_t to_id = IdentifierOf(to[static_cast<std::size_t>(to_order[b])]);
    if (from_id < to_id) {
      ++a;
    } else if (to_id < from_id) {
      ++b;
    } else {
      from_match[static_cast<std::size_t>(from_order[a])] = to_order[b];
      to_match[static_cast<std::size_t>(to_order[b])] = from_order[a];
      ++a;
      ++b;
    }
  }
}

// Which elements of `sequence` (distinct values) are in its longest
// increasing run, found by patience sorting.
std::vector<bool> LongestIncreasingRun(const std::vector<std::int64_t>& sequence) {
  std::vector<std::size_t> tails;  // positions in `sequence` of the smallest end of a run of each length
  std::vector<std::size_t> before(sequence.size(), SIZE_MAX);
  for (std::size_t at = 0; at < sequence.size(); ++at) {
    const auto place = std::lower_bound(tails.begin(), tails.end(), sequence[at],
                                        [&](std::size_t tail, std::int64_t value) { return sequence[tail] < value; });
    if (place != tails.begin()) before[at] = *(place - 1);
    if (place == tails.end())
      tails.push_back(at);
    else
      *place = at;
  }
  std::vector<bool> in_run(sequence.size(), false);
  for (std::size_t at = tails.empty() ? SIZE_MAX : tails.back(); at != SIZE_MAX; at = before[at]) in_run[at] = true;
  return in_run;
}

}  // namespace

bool SameColour(const Colour& a, const CarWalk& a_walk, const Colour& b, const CarWalk& b_walk) {
  return a.byte == b.byte && a.word == b.word && a_walk.ColourName(a.name) == b_walk.ColourName(b.name);
}

std::variant<SetDiff, SetInconsistency> SetDiff::Compare(const CarSet& old_set, const CarSet& new_set) {
  SetDiff diff(old_set, new_set);
  if (const auto inconsistency = ReadAll(diff.old_walk_, diff.old_cars_)) return SetInconsistency{true, *inconsistency};
  if (const auto inconsistency = ReadAll(diff.new_walk_, diff.new_cars_))
    return SetInconsistency{false, *inconsistency};

  std::vector<std::int64_t> old_match, new_match;
  Match(diff.old_cars_, diff.new_cars_, old_match, new_match);

  // The matched cars in the old order, and which of them keep their order.
  std::vector<std::int64_t> matched_old, new_positions;
  for (std::size_t i = 0; i < old_match.size(); ++i) {
    if (old_match[i] < 0) continue;
    matched_old.push_back(static_cast<std::int64_t>(i));
    new_positions.push_back(old_match[i]);
  }
  const std::vector<bool> in_order = LongestIncreasingRun(new_positions);
  std::vector<bool> keeps_order(old_match.size(), false);
  for (std::size_t k = 0; k < matched_old.size(); ++k)
    keeps_order[static_cast<std::size_t>(matched_old[k])] = in_order[k];

  // What differs of each matched car, by its new index.
  std::vector<std::optional<CarChange>> of_new(diff.new_cars_.size());
  for (std::size_t j = 0; j < new_match.size(); ++j) {
    const std::int64_t i = new_match[j];
    if (i < 0) {
      of_new[j] = CarChange{CarChange::Kind::Added, std::nullopt, static_cast<std::int64_t>(j)};
      of_new[j]->colours_added = diff.new_cars_[j].colour_count();
      continue;
    }
    const Car& old_car = diff.old_cars_[static_cast<std::size_t>(i)];
    const Car& new_car = diff.new_cars_[j];
    CarChange change{CarChange::Kind::Changed, i, static_cast<std::int64_t>(j)};
    change.marked_changed = old_car.marked != new_car.marked;
    change.name_changed = old_car.name != new_car.name;
    diff.ForEachColourChange(change, [&](std::int64_t, const ColourChange& colour) {
      ++(colour.kind == ColourChange::Kind::Added     ? change.colours_added
         : colour.kind == ColourChange::Kind::Removed ? change.colours_removed
                                                      : change.colours_changed);
    });
    const bool differs = change.marked_changed || change.name_changed || change.colours_changed > 0 ||
                         change.colours_added > 0 || change.colours_removed > 0;
    if (!differs && keeps_order[static_cast<std::size_t>(i)]) continue;
    if (!differs) change.kind = CarChange::Kind::Moved;
    of_new[j] = change;
  }

  // Each removed car after the matched car that comes before it in the old
  // set, or first when none does; removed cars in a row keep their order.
  std::vector<std::vector<std::int64_t>> removed_after(diff.new_cars_.size() + 1);  // [0]: before every car
  std::int64_t anchor = 0;
  for (std::size_t i = 0; i < old_match.size(); ++i) {
    if (old_match[i] >= 0)
      anchor = old_match[i] + 1;
    else
      removed_after[static_cast<std::size_t>(anchor)].push_back(static_cast<std::int64_t>(i));
  }
  const auto add = [&](const CarChange& change) {
    diff.changes_.push_back(change);
    DiffSummary& summary = diff.summary_;
    switch (change.kind) {
      case CarChange::Kind::Added: ++summary.cars_added; break;
      case CarChange::Kind::Removed: ++summary.cars_removed; break;
      case CarChange::Kind::Changed: ++summary.cars_changed; break;
      case CarChange::Kind::Moved: ++summary.cars_moved; break;
    }
    summary.colours_changed += change.colours_changed;
    summary.colours_added += change.colours_added;
    summary.colours_removed += change.colours_removed;
  };
  const auto add_removed = [&](std::size_t after) {
    for (const std::int64_t i : removed_after[after]) {
      CarChange removed{CarChange::Kind::Removed, i, std::nullopt};
      removed.colours_removed = diff.old_cars_[static_cast<std::size_t>(i)].colour_count();
      add(removed);
    }
  };
  add_removed(0);
  for (std::size_t j = 0; j < of_new.size(); ++j) {
    if (of_new[j]) add(*of_new[j]);
    add_removed(j + 1);
  }
  return diff;
}

}  // namespace carcolor
