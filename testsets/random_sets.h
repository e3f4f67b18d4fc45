// Pairs of well-formed sets with changes of every kind between them, made
// from a seed: for properties that must hold of any two sets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "set_builder.h"

namespace carcolor::testing {

// The cars hold name indexes rather than names, so old_cars belongs with old_names and new_cars
// with new_names when the sets are built.
struct RandomPair {
  std::vector<std::string> old_names, new_names;
  std::vector<TestCar> old_cars, new_cars;
};

// Draws 0 to 8 bytes. The highest index is sizeof kBytes - 2, which leaves out the literal's
// closing zero: a zero inside a name would end it early in the built files.
inline std::string RandomName(std::mt19937& random) {
  static constexpr char kBytes[] = "abcXYZ &<>\",'=-\x80\xe9\x01\x7f";
  std::string name;
  for (int k = std::uniform_int_distribution<int>(0, 8)(random); k > 0; --k)
    name += kBytes[std::uniform_int_distribution<std::size_t>(0, sizeof kBytes - 2)(random)];
  // A car name never starts with the marker byte.
  if (!name.empty() && name[0] == '\x7f') name[0] = 'm';
  return name;
}

// A seed repeats its pair only with the same standard library, since the standard does not fix
// what uniform_int_distribution returns.
inline RandomPair MakeRandomPair(std::uint32_t seed) {
  std::mt19937 random(seed);
  // n must be at least 1, because n - 1 wraps at 0.
  const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  RandomPair pair;
  for (std::size_t k = 1 + below(6); k > 0; --k) pair.old_names.push_back(RandomName(random));
  const auto colour = [&](const std::vector<std::string>& names) {
    return TestColour{static_cast<std::uint16_t>(below(names.size())), static_cast<std::uint16_t>(random()),
                      static_cast<std::uint8_t>(random())};
  };
  for (std::size_t i = below(12); i > 0; --i) {
    // About one car in three gets the same fixed identifier, so sets with duplicate identifiers
    // come up often.
    TestCar car{
        below(3) == 0 ? 0x00010001u : static_cast<std::uint32_t>(random()), {}, below(3) == 0, RandomName(random)};
    for (std::size_t j = below(6); j > 0; --j) car.colours.push_back(colour(pair.old_names));
    pair.old_cars.push_back(car);
  }
  // A new name only goes at the end, so the indexes in the copied cars stay valid.
  pair.new_names = pair.old_names;
  if (below(3) == 0) pair.new_names.push_back(RandomName(random));  // a name only the new set has
  std::vector<TestCar>& cars = pair.new_cars = pair.old_cars;
  for (std::size_t edits = below(6); edits > 0; --edits) {
    const std::size_t what = below(10);
    // An empty list gets an insertion whatever was drawn, so the cases below have a car to pick.
    if (what == 0 || cars.empty()) {
      TestCar car{
          below(2) == 0 ? 0x00010001u : static_cast<std::uint32_t>(random()), {}, below(2) == 0, RandomName(random)};
      for (std::size_t j = below(4); j > 0; --j) car.colours.push_back(colour(pair.new_names));
      cars.insert(cars.begin() + static_cast<std::ptrdiff_t>(below(cars.size() + 1)), car);
      continue;
    }
    TestCar& car = cars[below(cars.size())];
    switch (what) {
      case 1: cars.erase(cars.begin() + static_cast<std::ptrdiff_t>(below(cars.size()))); break;
      case 2: {
        // Both positions are drawn before the erase, so `to` may equal the shortened list's size:
        // with 3 cars, to = 2 inserts after the remaining 2.
        const std::size_t from = below(cars.size()), to = below(cars.size());
        TestCar moved = cars[from];
        cars.erase(cars.begin() + static_cast<std::ptrdiff_t>(from));
        cars.insert(cars.begin() + static_cast<std::ptrdiff_t>(to), moved);
        break;
      }
      case 3: car.marked = !car.marked; break;
      case 4: car.name = RandomName(random); break;
      case 5: car.colours.push_back(colour(pair.new_names)); break;
      case 6:
        if (!car.colours.empty()) car.colours.pop_back();
        break;
      case 7:
        if (!car.colours.empty()) car.colours[below(car.colours.size())].word ^= 0x8000;  // bit 15 alone
        break;
      default:
        if (!car.colours.empty()) car.colours[below(car.colours.size())] = colour(pair.new_names);
        break;
    }
  }
  return pair;
}

}  // namespace carcolor::testing
