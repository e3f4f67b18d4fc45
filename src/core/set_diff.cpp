#include "core/set_diff.h"

#include <algorithm>
#include <numeric>

namespace carcolor {
namespace {

// The identifiers of every car of a set, each car read and checked whole, or
// where a car cannot be read.
std::variant<std::vector<std::uint32_t>, Inconsistency> ReadAll(const CarWalk& walk) {
  NameCheck names(walk);
  const auto count = walk.CarCount();
  if (const auto* inconsistency = std::get_if<Inconsistency>(&count)) return *inconsistency;
  const std::int64_t car_count = std::get<std::int64_t>(count);
  std::vector<std::uint32_t> identifiers;
  identifiers.reserve(static_cast<std::size_t>(std::max<std::int64_t>(car_count, 0)));
  for (std::int64_t index = 0; index < car_count; ++index) {
    const auto read = walk.ReadCar(index, car_count);
    if (const auto* inconsistency = std::get_if<Inconsistency>(&read)) return *inconsistency;
    const Car& car = std::get<Car>(read);
    if (auto inconsistency = names.Check(car, index, car_count)) return *inconsistency;
    identifiers.push_back(car.identifier());
  }
  return identifiers;
}

// For each car of `from`, the index of its match in `to`, or -1: cars of one
// identifier are matched in the order they come in each set.
void Match(const std::vector<std::uint32_t>& from, const std::vector<std::uint32_t>& to,
           std::vector<std::int64_t>& from_match, std::vector<std::int64_t>& to_match) {
  const auto by_identifier = [](const std::vector<std::uint32_t>& identifiers) {
    std::vector<std::int64_t> order(identifiers.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
      return identifiers[static_cast<std::size_t>(a)] < identifiers[static_cast<std::size_t>(b)];
    });
    return order;
  };
  const std::vector<std::int64_t> from_order = by_identifier(from), to_order = by_identifier(to);
  from_match.assign(from.size(), -1);
  to_match.assign(to.size(), -1);
  for (std::size_t a = 0, b = 0; a < from_order.size() && b < to_order.size();) {
    const std::uint32_t from_id = from[static_cast<std::size_t>(from_order[a])];
    const std::uint32_t to_id = to[static_cast<std::size_t>(to_order[b])];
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

// For each car, which of the cars of its identifier it is, counting from 0
// in the order they come.
std::vector<std::int64_t> Occurrences(const std::vector<std::uint32_t>& identifiers) {
  std::vector<std::int64_t> order(identifiers.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
    return identifiers[static_cast<std::size_t>(a)] < identifiers[static_cast<std::size_t>(b)];
  });
  std::vector<std::int64_t> occurrences(identifiers.size(), 0);
  for (std::size_t k = 1; k < order.size(); ++k) {
    const auto at = static_cast<std::size_t>(order[k]), before = static_cast<std::size_t>(order[k - 1]);
    if (identifiers[at] == identifiers[before]) occurrences[at] = occurrences[before] + 1;
  }
  return occurrences;
}

// The bytes of a file as text, to be compared whole.
std::string_view Bytes(const ImageView& image) {
  return image.reader().Chars(0, image.file_size()).value_or(std::string_view());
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

SetDiff::SetDiff(const CarSet& old_set, const CarSet& new_set)
    : old_walk_(old_set), new_walk_(new_set), same_names_(Bytes(old_set.colortext) == Bytes(new_set.colortext)) {}

std::optional<Car> SetDiff::ReadAgain(const CarWalk& walk, const std::optional<std::int64_t>& index,
                                      std::int64_t count) {
  // Read whole before, so it reads whole again.
  if (!index) return std::nullopt;
  return std::get<Car>(walk.ReadCar(*index, count));
}

std::variant<SetDiff, SetInconsistency> SetDiff::Compare(const CarSet& old_set, const CarSet& new_set) {
  SetDiff diff(old_set, new_set);
  auto old_read = ReadAll(diff.old_walk_);
  if (const auto* inconsistency = std::get_if<Inconsistency>(&old_read)) return SetInconsistency{true, *inconsistency};
  auto new_read = ReadAll(diff.new_walk_);
  if (const auto* inconsistency = std::get_if<Inconsistency>(&new_read)) return SetInconsistency{false, *inconsistency};
  const std::vector<std::uint32_t>& old_ids = std::get<std::vector<std::uint32_t>>(old_read);
  const std::vector<std::uint32_t>& new_ids = std::get<std::vector<std::uint32_t>>(new_read);
  diff.old_count_ = static_cast<std::int64_t>(old_ids.size());
  diff.new_count_ = static_cast<std::int64_t>(new_ids.size());

  std::vector<std::int64_t> old_match, new_match;
  Match(old_ids, new_ids, old_match, new_match);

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

  // What differs of each new car, in the new order, and where it stands.
  const std::vector<std::int64_t> old_occurrences = Occurrences(old_ids), new_occurrences = Occurrences(new_ids);
  std::vector<CarChange> of_new;
  for (std::size_t j = 0; j < new_match.size(); ++j) {
    const std::int64_t i = new_match[j];
    CarChange change{CarChange::Kind::Changed, i, static_cast<std::int64_t>(j)};
    if (i < 0) change = {CarChange::Kind::Added, std::nullopt, static_cast<std::int64_t>(j)};
    change.occurrence = new_occurrences[j];
    if (j > 0) change.after = CarPlace{new_ids[j - 1], new_occurrences[j - 1]};
    const Car new_car = *diff.NewCar(change);
    if (i < 0) {
      change.colours_added = new_car.colour_count();
      of_new.push_back(change);
      continue;
    }
    const Car old_car = *diff.OldCar(change);
    change.marked_changed = old_car.marked != new_car.marked;
    change.name_changed = old_car.name != new_car.name;
    // Most cars keep most of their colours: with one name table, the same
    // bytes are the same colours.
    if (!diff.same_names_ || !old_car.colours.SameBytes(new_car.colours))
      diff.ForEachColourChange(old_car, new_car, [&](std::int64_t, const ColourChange& colour) {
        ++(colour.kind == ColourChange::Kind::Added     ? change.colours_added
           : colour.kind == ColourChange::Kind::Removed ? change.colours_removed
                                                        : change.colours_changed);
      });
    const bool differs = change.marked_changed || change.name_changed || change.colours_changed > 0 ||
                         change.colours_added > 0 || change.colours_removed > 0;
    if (!differs && keeps_order[static_cast<std::size_t>(i)]) continue;
    if (!differs) change.kind = CarChange::Kind::Moved;
    change.moved = !keeps_order[static_cast<std::size_t>(i)];
    of_new.push_back(change);
  }

  // Each removed car after the matched car that comes before it in the old
  // set, or first when none does; removed cars in a row keep their order.
  std::vector<std::vector<std::int64_t>> removed_after(new_ids.size() + 1);  // [0]: before every car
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
      removed.occurrence = old_occurrences[static_cast<std::size_t>(i)];
      removed.colours_removed = diff.OldCar(removed)->colour_count();
      add(removed);
    }
  };
  add_removed(0);
  std::size_t next = 0;
  for (std::size_t j = 0; j < new_ids.size(); ++j) {
    if (next < of_new.size() && *of_new[next].new_index == static_cast<std::int64_t>(j)) add(of_new[next++]);
    add_removed(j + 1);
  }
  return diff;
}

}  // namespace carcolor
