// Builds the bytes of the three input files in memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace carcolor::testing {

using Bytes = std::vector<std::uint8_t>;

// BuildSet splits a colour over two files: name_index goes to colordata, word and byte to carinfo.
struct TestColour {
  std::uint16_t name_index;
  std::uint16_t word;
  std::uint8_t byte;
};

struct TestCar {
  std::uint32_t id;
  std::vector<TestColour> colours;
  bool marked = false;
  std::string name;
};

struct TestSet {
  Bytes colortext;
  Bytes colordata;
  Bytes carinfo;
};

inline Bytes Hex(std::initializer_list<int> values) {
  Bytes bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// Stores the low byte first and grows the buffer with zeros if needed, so at == bytes.size()
// appends.
inline void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Offsets count from the file's start, past the table: for "Red" and "Blue" the table takes 4
// bytes, so the offsets are 4 and 8. They keep 16 bits only, so the names must fit below 65536.
inline Bytes ColorText(const std::vector<std::string>& names) {
  Bytes bytes(2 * names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    PutU16(bytes, 2 * k, static_cast<std::uint16_t>(bytes.size()));
    bytes.insert(bytes.end(), names[k].begin(), names[k].end());
    bytes.push_back(0);
  }
  return bytes;
}

// A well-formed set: the car list follows the header, each list follows the
// one before, each colour block follows the car records.
inline TestSet BuildSet(const std::vector<std::string>& names, const std::vector<TestCar>& cars) {
  TestSet set{ColorText(names), Bytes{'C', 'C', 'O', 'L', '0', '0', 0, 0}, Bytes{'C', 'A', 'R', 0, 0, 0, 0, 0}};
  // The first list starts where the table ends, so its offset also gives the car count: for two
  // cars it is 12, and (12 - 8) / 2 = 2.
  std::size_t list = 8 + 2 * cars.size();
  for (std::size_t i = 0; i < cars.size(); ++i) {
    PutU16(set.colordata, 8 + 2 * i, static_cast<std::uint16_t>(list));
    for (const TestColour& colour : cars[i].colours) {
      PutU16(set.colordata, list, colour.name_index);
      list += 2;
    }
  }
  // With no cars, a first offset of 8 gives a count of (8 - 8) / 2 = 0.
  if (cars.empty()) PutU16(set.colordata, 8, 8);
  // All records are made before any block is appended, since each block's offset is the size of
  // carinfo at that moment.
  set.carinfo.resize(8 + 8 * cars.size());
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const TestCar& car = cars[i];
    const std::size_t record = 8 + 8 * i;
    PutU16(set.carinfo, record, static_cast<std::uint16_t>(car.id));
    PutU16(set.carinfo, record + 2, static_cast<std::uint16_t>(car.id >> 16));
    PutU16(set.carinfo, record + 4, static_cast<std::uint16_t>(set.carinfo.size()));
    // All words come before all bytes: with two colours, the words take the block's bytes 0 to 3
    // and the colour bytes 4 and 5.
    for (const TestColour& colour : car.colours) PutU16(set.carinfo, set.carinfo.size(), colour.word);
    for (const TestColour& colour : car.colours) set.carinfo.push_back(colour.byte);
    set.carinfo.push_back(0xEE);  // not interpreted
    if (car.marked) set.carinfo.push_back(0x7F);
    set.carinfo.insert(set.carinfo.end(), car.name.begin(), car.name.end());
    set.carinfo.push_back(0);
  }
  return set;
}

}  // namespace carcolor::testing
