// A well-formed set near the largest the 16-bit offsets allow.
//
// Every colour-list offset is below 32768, so with thousands of cars the car
// list table fills the room below it: all cars but the last have empty lists
// and the last car's list runs to the end of colordata with every colour.
// Colour-block offsets are below 65536, inside the car records: an empty
// car's block starts at the high byte of its own record's block offset, its
// name is the record's last two bytes, ended by the next record's zero low
// identifier byte. Cars past the reach of their own record share an earlier
// block. The last car's colour words start inside the records too; any 16 bits
// are a colour.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "set_builder.h"

namespace carcolor::testing {

struct LargeSetSize {
  std::size_t cars = 16'000;  // at most 16379
  std::size_t last_car_colours = 1'000'000;
  std::size_t colour_names = 1'000;
};

inline TestSet BuildLargeSet(const LargeSetSize& size) {
  TestSet set;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < size.colour_names; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "%s %04u",
                  k % 3 == 0   ? "Metallic Blue"
                  : k % 3 == 1 ? "Red"
                               : "Pearl White",
                  static_cast<unsigned>(k % 10000));
    names.emplace_back(name);
  }
  set.colortext = ColorText(names);
  if (set.colortext.size() > 0xFFFF) throw std::invalid_argument("colour names past 16-bit offsets");

  const std::size_t cars = size.cars;
  const std::size_t n = size.last_car_colours;
  const std::size_t list_start = 8 + 2 * cars;
  set.colordata = Bytes{'C', 'C', 'O', 'L', '0', '0', 0, 0};
  set.colordata.resize(list_start + 2 * n);
  for (std::size_t i = 0; i < cars; ++i) PutU16(set.colordata, 8 + 2 * i, static_cast<std::uint16_t>(list_start));
  for (std::size_t j = 0; j < n; ++j)
    PutU16(set.colordata, list_start + 2 * j, static_cast<std::uint16_t>((j * 7) % size.colour_names));

  const std::size_t records_end = 8 + 8 * cars;
  const std::size_t last_block = std::min<std::size_t>(records_end, 0xFFF0);
  if (cars == 0 || list_start > 0x7FFF || last_block + 2 * n < records_end)
    throw std::invalid_argument("no such large set");
  set.carinfo = Bytes{'C', 'A', 'R', 0, 0, 0, 0, 0};
  set.carinfo.resize(last_block + 2 * n);
  const std::size_t own_blocks = (0xFFFF - 8 - 5) / 8 + 1;  // records whose byte 5 lies below 65536
  for (std::size_t i = 0; i < cars; ++i) {
    const std::size_t record = 8 + 8 * i;
    const auto id = static_cast<std::uint32_t>(0x00010000u * (i % 0x10000) + 0x0100u * (i % 0xFF + 1));
    PutU16(set.carinfo, record, static_cast<std::uint16_t>(id));
    PutU16(set.carinfo, record + 2, static_cast<std::uint16_t>(id >> 16));
    const std::size_t block = i + 1 == cars ? last_block : 8 + 8 * (i % own_blocks) + 5;
    PutU16(set.carinfo, record + 4, static_cast<std::uint16_t>(block));
    const bool marked = i % 5 == 0;
    set.carinfo[record + 6] = marked ? 0x7F : static_cast<std::uint8_t>('A' + i % 26);
    set.carinfo[record + 7] = static_cast<std::uint8_t>('a' + i % 26);
  }

  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t at = last_block + 2 * j;
    if (at >= records_end) PutU16(set.carinfo, at, static_cast<std::uint16_t>(j * 2654435761u));
  }
  for (std::size_t j = 0; j < n; ++j) set.carinfo.push_back(static_cast<std::uint8_t>(j));
  set.carinfo.push_back(0xEE);
  set.carinfo.push_back(0x7F);
  const std::string last_name = "The last car";
  set.carinfo.insert(set.carinfo.end(), last_name.begin(), last_name.end());
  set.carinfo.push_back(0);
  return set;
}

// The large set changed as a new release of it might be: ten cars given
// other identifiers (so ten removed and ten added, among the cars whose
// records hold no colour of the last car) and one colour in a hundred of the
// last car carrying the next colour name.
inline TestSet ChangeLargeSet(TestSet set, const LargeSetSize& size) {
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t record = 8 + 8 * (300 + 700 * k);
    PutU16(set.carinfo, record + 2, static_cast<std::uint16_t>(0xC000 + k));
  }
  const std::size_t list_start = 8 + 2 * size.cars;
  for (std::size_t j = 0; j < size.last_car_colours; j += 100)
    PutU16(set.colordata, list_start + 2 * j, static_cast<std::uint16_t>((j * 7 + 1) % size.colour_names));
  return set;
}

}  // namespace carcolor::testing
