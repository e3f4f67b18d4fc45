// Input sets that break the layouts, each with what the report must say and
// how many complete lines come before the car it cannot read.
#pragma once

#include <string>
#include <vector>

#include "set_builder.h"

namespace carcolor::testing {

struct BrokenCase {
  const char* why;
  TestSet set;
  std::size_t lines_before;  // complete lines written before the bad car
  std::string message;
};

inline std::vector<BrokenCase> BrokenCases() {
  const std::vector<std::string> names = {"Red", "Blue"};
  const auto two_cars = [&] {
    return BuildSet(names, {{1, {{0, 0x1F, 1}}, false, "One"}, {2, {{1, 0x1F, 2}, {0, 0, 0}}, true, "Two"}});
  };
  std::vector<BrokenCase> cases;

  cases.push_back({"colordata ends before its car list",
                   TestSet{{}, Hex({'C', 'C', 'O', 'L', '0', '0', 0}), Hex({'C', 'A', 'R', 0})}, 0,
                   "The colordata file is inconsistent: it ends before its car list."});

  // Two cars, but the file ends after the first entry of the car list.
  cases.push_back({"car list table outside colordata",
                   TestSet{{}, Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 12, 0}), Hex({'C', 'A', 'R', 0})}, 0,
                   "The colordata file is inconsistent at car 1 of 2: the car's colour-list offset lies outside "
                   "the file."});

  // The largest car count, 16379, with the table cut after its first entry.
  cases.push_back({"largest car count, car list cut short",
                   TestSet{{}, Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 0xFE, 0x7F}), Hex({'C', 'A', 'R', 0})}, 0,
                   "The colordata file is inconsistent at car 1 of 16379: the car's colour-list offset lies "
                   "outside the file."});

  // A whole table of 16379 empty lists, and no car records.
  TestSet largest_count{{}, Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0}), Hex({'C', 'A', 'R', 0, 0, 0, 0, 0})};
  for (std::size_t i = 0; i < 16379; ++i) testing::PutU16(largest_count.colordata, 8 + 2 * i, 0x7FFE);
  cases.push_back({"largest car count without car records", largest_count, 0,
                   "The carinfo file is inconsistent at car 1 of 16379: the file holds no record for this car."});

  TestSet past_the_end = two_cars();
  testing::PutU16(past_the_end.colordata, 8, 0x20);  // twelve cars, the first list past the file's end
  testing::PutU16(past_the_end.colordata, 10, 0x20);
  cases.push_back({"empty list past the end of colordata", past_the_end, 0,
                   "The colordata file is inconsistent at car 1 of 12: the car's colour list lies outside the file."});

  TestSet decreasing = two_cars();
  testing::PutU16(decreasing.colordata, 10, 11);
  cases.push_back({"decreasing colour-list offsets", decreasing, 0,
                   "The colordata file is inconsistent at car 1 of 2: the car's colour list ends before it starts."});

  TestSet last_before_start = two_cars();
  testing::PutU16(last_before_start.colordata, 10, 0x7000);
  cases.push_back({"a list that runs past the end of colordata", last_before_start, 0,
                   "The colordata file is inconsistent at car 1 of 2: the car's colour list lies outside the file."});

  TestSet negative = two_cars();
  testing::PutU16(negative.colordata, 10, 0x8010);
  cases.push_back({"a list reaching past 32767 ends below its start", negative, 0,
                   "The colordata file is inconsistent at car 1 of 2: the car's colour list ends before it starts."});

  // Two cars with empty lists; one record, whose block is the signature's end.
  const TestSet missing_record{{},
                               Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 12, 0, 12, 0}),
                               Hex({'C', 'A', 'R', 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0})};
  cases.push_back({"fewer car records than cars", missing_record, 1,
                   "The carinfo file is inconsistent at car 2 of 2: the file holds no record for this car."});

  TestSet block_outside = two_cars();
  testing::PutU16(block_outside.carinfo, 20, 0xFFFF);
  cases.push_back({"colour block offset outside carinfo", block_outside, 2,
                   "The carinfo file is inconsistent at car 2 of 2: the car's colour block lies outside the file."});

  TestSet block_cut = two_cars();
  block_cut.carinfo.resize(block_cut.carinfo.size() - 6);  // keeps the words, loses the bytes and the name
  cases.push_back({"colour block cut by the end of carinfo", block_cut, 2,
                   "The carinfo file is inconsistent at car 2 of 2: the car's colour block lies outside the file."});

  TestSet no_entry = two_cars();
  testing::PutU16(no_entry.colordata, 16, 500);
  cases.push_back({"colour-name index without a table entry", no_entry, 2,
                   "The colortext file is inconsistent at car 2 of 2, colour 2: colour name 500 has no entry in the "
                   "file's name table."});

  // The first car finds both names; the second's is the entry right after them.
  const TestSet past_the_found =
      BuildSet(names, {{1, {{0, 0, 0}, {1, 0, 0}}, false, "One"}, {2, {{2, 0, 0}}, false, "Two"}});
  cases.push_back({"colour-name index just past the names found", past_the_found, 3,
                   "The colortext file is inconsistent at car 2 of 2, colour 1: colour name 2 lies outside the "
                   "file."});

  // The name checks read a car's colours in runs of 256: one past the first
  // run carries a name with no entry.
  std::vector<TestColour> many;
  for (std::uint16_t j = 0; j < 300; ++j) many.push_back({static_cast<std::uint16_t>(j == 280 ? 500 : j % 2), j, 0});
  cases.push_back({"colour-name index without a table entry past the 256th colour",
                   BuildSet(names, {{1, {{0, 0, 0}}, false, "One"}, {2, many, false, "Two"}}), 2,
                   "The colortext file is inconsistent at car 2 of 2, colour 281: colour name 500 has no entry in the "
                   "file's name table."});

  TestSet name_outside = two_cars();
  testing::PutU16(name_outside.colortext, 0, 0xFFFF);
  cases.push_back({"name offset outside colortext", name_outside, 0,
                   "The colortext file is inconsistent at car 1 of 2, colour 1: colour name 0 lies outside the "
                   "file."});
  return cases;
}

}  // namespace carcolor::testing
