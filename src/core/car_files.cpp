/*
 * Walks a set of three car-data images in step and hands a visitor one car at a time, after its
 * bytes and colour names have been found inside the files. WalkCars drives the walk: CarCount
 * derives the number of cars from the first list offset, ReadCar bounds-checks one car's parts,
 * and NameCheck follows its name indices into colortext. The first inconsistency ends the walk, so
 * a visitor may already have seen earlier cars of a broken set. One NameCheck serves the whole
 * walk, because it remembers which indices it has looked up.
 */
#include "core/car_files.h"

#include <algorithm>

namespace carcolor {

std::string_view KindName(InputKind kind) {
  switch (kind) {
    case InputKind::ColorData: return "colordata";
    case InputKind::CarInfo: return "carinfo";
    case InputKind::ColorText: break;
  }
  return "colortext";
}

std::string_view Signature(InputKind kind) {
  using namespace std::string_view_literals;
  switch (kind) {
    // The sv literals count the written zero, giving seven bytes here and four for carinfo; a view
    // built from a plain pointer would stop before it and the zero would go unchecked.
    case InputKind::ColorData: return "CCOL00\0"sv;
    case InputKind::CarInfo: return "CAR\0"sv;
    case InputKind::ColorText: break;
  }
  return {};
}

bool HasSignature(InputKind kind, std::span<const std::uint8_t> file_bytes) {
  const std::string_view signature = Signature(kind);
  // The size test comes first because std::equal is given no end for the file's bytes. An empty
  // signature matches anything, even an empty file.
  return file_bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), file_bytes.begin(),
                    [](char expected, std::uint8_t actual) { return static_cast<std::uint8_t>(expected) == actual; });
}

CarWalk::CarWalk(const CarSet& set)
    : colortext_(set.colortext.reader()),
      colordata_(set.colordata.reader()),
      carinfo_(set.carinfo.reader()),
      colordata_size_(set.colordata.file_size()) {}

std::variant<std::int64_t, Inconsistency> CarWalk::CarCount() const {
  // The offset table runs from byte 8 to the first list, two bytes a car, so the first offset
  // gives the count: 20 / 2 - 4 is 6 cars. An offset below 8 gives a negative count.
  const auto first_offset = colordata_.S16le(kCarListStart);
  if (!first_offset) return Inconsistency{Inconsistency::Problem::CarListMissing};
  // Integer division rounds toward zero, as the count is defined.
  return std::int64_t{*first_offset} / 2 - 4;
}

std::variant<Car, Inconsistency> CarWalk::ReadCar(std::int64_t index, std::int64_t car_count) const {
  using Problem = Inconsistency::Problem;
  const auto fail = [&](Problem problem) { return Inconsistency{problem, index, car_count}; };

  const auto start = colordata_.S16le(kCarListStart + 2 * index);
  const auto next =
      index + 1 < car_count ? colordata_.S16le(kCarListStart + 2 * index + 2) : std::optional<std::int16_t>();
  if (!start || (index + 1 < car_count && !next)) return fail(Problem::ListOffsetOutside);
  const std::int64_t end = next ? std::int64_t{*next} : std::int64_t{colordata_size_};
  if (end < *start) return fail(Problem::ListDecreasing);

  // An odd-length list has one position more than its colour count; its last
  // index word takes the byte after the list.
  const std::int64_t n = (end - *start) / 2;
  // A list from 20 to 27 has seven bytes: n is 3 and positions is 4, and the fourth index also
  // needs byte 27. For an even length the two are equal.
  const std::int64_t positions = (end - *start + 1) / 2;
  const auto name_indices = colordata_.Sub(*start, 2 * positions);
  if (!name_indices) return fail(Problem::ListOutside);

  const auto record = carinfo_.Sub(kCarRecordsStart + kCarRecordSize * index, kCarRecordSize);
  if (!record) return fail(Problem::RecordOutside);
  const std::int64_t block = *record->U16le(4);
  const auto words = carinfo_.Sub(block, 2 * positions);
  // The layout counts in n even when there are more positions, so the parts of an odd list
  // overlap: with n at 3 the four words take bytes 0 to 7 of the block, the four colour bytes 6 to
  // 9, and the marker's place is 10.
  const auto bytes = carinfo_.Sub(block + 2 * n, positions);
  const auto marker = carinfo_.U8(block + 3 * n + 1);
  if (!words || !bytes || !marker) return fail(Problem::BlockOutside);
  const bool marked = *marker == kMarker;
  const auto name = carinfo_.CString(block + 3 * n + 1 + (marked ? 1 : 0));
  if (!name) return fail(Problem::BlockOutside);
  return Car{{*record->U16le(2), *record->U16le(0), marked, *name}, CarColours(*name_indices, *words, *bytes)};
}

std::variant<std::string_view, CarWalk::NameProblem> CarWalk::LookUpName(std::uint16_t index) const {
  const auto offset = colortext_.U16le(2 * std::int64_t{index});
  if (!offset) return NameProblem::EntryOutside;
  const auto name = colortext_.CString(*offset);
  if (!name) return NameProblem::NameOutside;
  return *name;
}

std::size_t CarWalk::name_entries() const noexcept {
  return static_cast<std::size_t>(std::min<std::int64_t>(colortext_.size() / 2, 1 << 16));
}

std::optional<Inconsistency> NameCheck::Check(const Car& car, std::int64_t index, std::int64_t car_count) {
  const std::int64_t positions = car.colour_count();
  // One state for each possible 16-bit index, so names[k] needs no range check; the table is made
  // only when a car has colours.
  if (positions > 0 && states_.empty()) states_.assign(std::size_t{1} << 16, kUnknown);
  // Only the names, in runs as the documents read them.
  std::array<std::uint16_t, ColourRun::kMost> names;
  for (std::int64_t first = 0; first < positions; first += static_cast<std::int64_t>(names.size())) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(names.size(), positions - first));
    car.colours.names_.U16leRun(2 * first, std::span(names).first(count));
    // Nearly always every name is known by now, and they are the first
    // entries of the table: a run under the first unknown one is found.
    std::uint16_t highest = 0;
    for (std::size_t k = 0; k < count; ++k) highest = std::max(highest, names[k]);
    // With found_below_ at 40, a run whose highest index is 39 passes without a look at the
    // states.
    if (highest < found_below_) continue;
    bool all_found = true;
    for (std::size_t k = 0; k < count; ++k) all_found &= states_[names[k]] == kFound;
    if (all_found) continue;
    for (std::size_t k = 0; k < count; ++k) {
      State& state = states_[names[k]];
      if (state == kUnknown) {
        const auto name = walk_.LookUpName(names[k]);
        const auto* problem = std::get_if<CarWalk::NameProblem>(&name);
        state = problem == nullptr                               ? kFound
                : *problem == CarWalk::NameProblem::EntryOutside ? kEntryOutside
                                                                 : kNameOutside;
      }
      if (state != kFound) {
        using Problem = Inconsistency::Problem;
        return Inconsistency{state == kEntryOutside ? Problem::NameEntryOutside : Problem::NameOutside, index,
                             car_count, first + static_cast<std::int64_t>(k), names[k]};
      }
    }
    while (found_below_ < walk_.name_entries() && states_[found_below_] == kFound) ++found_below_;
  }
  return std::nullopt;
}

WalkEnd WalkCars(const CarSet& set, const CarVisitor& visit) {
  const CarWalk walk(set);
  NameCheck names(walk);
  WalkEnd end;
  const auto count = walk.CarCount();
  if (const auto* inconsistency = std::get_if<Inconsistency>(&count)) {
    end.inconsistency = *inconsistency;
    return end;
  }
  const std::int64_t car_count = std::get<std::int64_t>(count);
  // A count of zero or less skips the loop, and the walk ends with no cars and no inconsistency.
  for (std::int64_t index = 0; index < car_count; ++index) {
    const auto read = walk.ReadCar(index, car_count);
    if (const auto* inconsistency = std::get_if<Inconsistency>(&read)) {
      end.inconsistency = *inconsistency;
      return end;
    }
    const Car& car = std::get<Car>(read);
    if (auto inconsistency = names.Check(car, index, car_count)) {
      end.inconsistency = *inconsistency;
      return end;
    }
    // A car at which the visitor stops is not counted in cars_visited.
    if (!visit(index, car, walk)) {
      end.stopped = true;
      return end;
    }
    ++end.cars_visited;
  }
  return end;
}

}  // namespace carcolor
