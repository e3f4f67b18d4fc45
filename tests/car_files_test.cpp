/*
 * Checks which leading bytes each kind of input must have, how the number of cars follows from the
 * first entry of the car list, and how an inconsistency is put into words. The walks run on images
 * built in memory, given in the order colortext, colordata, carinfo; the colortext stays empty, as
 * counting the cars does not need it.
 */
#include "core/car_files.h"

#include <gtest/gtest.h>

#include "core/outcome.h"
#include "in_memory_report.h"

namespace carcolor {
namespace {

using testing::Bytes;

// Colordata must begin with seven bytes and carinfo with four, the closing zero included in both;
// colortext has no signature, so anything passes. The strings with zeros inside are given their
// length, since a plain literal would end at the first zero.
TEST(Signature, AcceptsOnlyTheExactLeadingBytes) {
  struct Case {
    const char* why;
    InputKind kind;
    std::string bytes;
    bool accepted;
  } const cases[] = {
      {"colordata signature", InputKind::ColorData, std::string("CCOL00\0\x0c\0", 9), true},
      {"colordata signature alone", InputKind::ColorData, std::string("CCOL00\0", 7), true},
      {"letters without their zero", InputKind::ColorData, "CCOL00", false},
      {"another byte after the letters", InputKind::ColorData, std::string("CCOL001\0", 8), false},
      {"lower case", InputKind::ColorData, std::string("ccol00\0", 7), false},
      {"carinfo signature in colordata", InputKind::ColorData, std::string("CAR\0\0\0\0\0", 8), false},
      {"empty colordata", InputKind::ColorData, "", false},
      {"carinfo signature", InputKind::CarInfo, std::string("CAR\0\0\0\0\0", 8), true},
      {"carinfo signature alone", InputKind::CarInfo, std::string("CAR\0", 4), true},
      {"CAR then another byte", InputKind::CarInfo, std::string("CARS\0", 5), false},
      {"short carinfo", InputKind::CarInfo, "CAR", false},
      {"lower-case carinfo", InputKind::CarInfo, std::string("car\0", 4), false},
      {"empty colortext", InputKind::ColorText, "", true},
      {"any colortext", InputKind::ColorText, "\xff\x01", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(HasSignature(c.kind, bytes), c.accepted);
  }
}

// The entry is taken as a signed 16-bit offset, and the count is (offset - 8) / 2, rounded toward
// zero: 11 gives 3 / 2 = 1, and 0xFFFF is -1, which gives -9 / 2 = -4. A negative result is still
// returned as a count, not as an inconsistency.
TEST(CarWalk, CarCountComesFromTheFirstCarListEntry) {
  struct Case {
    std::uint16_t first_offset;
    std::int64_t count;
  } const cases[] = {{8, 0},          {9, 0},           {10, 1},      {11, 1}, {12, 2},
                     {0x7FFF, 16379}, {0x8000, -16388}, {0xFFFF, -4}, {0, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first offset " << c.first_offset);
    Bytes colordata{'C', 'C', 'O', 'L', '0', '0', 0, 0};
    testing::PutU16(colordata, 8, c.first_offset);
    const testing::TestImages images({Bytes{}, colordata, Bytes{'C', 'A', 'R', 0}});
    const CarWalk walk(images.set());
    const auto count = walk.CarCount();
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(count));
    EXPECT_EQ(std::get<std::int64_t>(count), c.count);
  }
}

TEST(CarWalk, CarListEntryMayTakeTheTerminator) {
  // A 9-byte colordata: the first entry is its last byte and the zero after it.
  const testing::TestImages images({Bytes{}, Bytes{'C', 'C', 'O', 'L', '0', '0', 0, 0, 10}, Bytes{'C', 'A', 'R', 0}});
  const CarWalk walk(images.set());
  // The two bytes read as 10, and (10 - 8) / 2 = 1.
  EXPECT_EQ(std::get<std::int64_t>(walk.CarCount()), 1);
}

// Cars and colours are numbered from 0 in the code and from 1 in the message, so car 2 of 16 reads
// "car 3 of 16"; the name number 517 is shown unchanged.
TEST(Inconsistency, DescribesFileCarAndColour) {
  using Problem = Inconsistency::Problem;
  EXPECT_EQ(Describe({Problem::CarListMissing}), "The colordata file is inconsistent: it ends before its car list.");
  EXPECT_EQ(Describe({Problem::RecordOutside, 2, 16}),
            "The carinfo file is inconsistent at car 3 of 16: the file holds no record for this car.");
  EXPECT_EQ(Describe({Problem::NameEntryOutside, 0, 1, 4, 517}),
            "The colortext file is inconsistent at car 1 of 1, colour 5: colour name 517 has no entry in the "
            "file's name table.");
}

}  // namespace
}  // namespace carcolor
