/*
 * Checks the bounds and byte order of ByteReader against one array of six bytes. The first test
 * settles which ranges count as inside; the later ones read words, strings, parts and runs up to
 * that end and across it. A read that returns its result comes back without a value when refused,
 * while a run returns false and leaves the caller's array as it was.
 */
#include "core/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace carcolor {
namespace {

constexpr std::array<std::uint8_t, 6> kBytes = {0x34, 0x12, 0xFF, 0x80, 'h', 0};

// Inside means that neither number is negative and offset plus length is at most 6: the empty
// range at offset 6 passes, one byte there does not.
TEST(ByteReader, ContainsRejectsEveryRangeOutsideTheBytes) {
  const ByteReader reader(kBytes);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t offset, length;
    bool inside;
  } const cases[] = {
      {0, 0, true},  {0, 6, true},   {5, 1, true},     {6, 0, true},     {6, 1, false},       {-1, 1, false},
      {0, 7, false}, {0, -1, false}, {kMax, 1, false}, {1, kMax, false}, {kMax, kMax, false},  // would wrap if added
                                                                                               // first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " length " << c.length);
    EXPECT_EQ(reader.Contains(c.offset, c.length), c.inside);
  }
}

TEST(ByteReader, ReadsLittleEndianWords) {
  const ByteReader reader(kBytes);
  EXPECT_EQ(reader.U16le(0), 0x1234);
  EXPECT_EQ(reader.U16le(2), 0x80FF);
  // The same two bytes as the line before, with the top bit as the sign: 0x80FF is 33023, and
  // 33023 - 65536 = -32513.
  EXPECT_EQ(reader.S16le(2), static_cast<std::int16_t>(-32513));
  EXPECT_EQ(reader.U8(3), 0x80);
  EXPECT_EQ(reader.U16le(4), 0x0068);
  EXPECT_FALSE(reader.U16le(5).has_value());  // one byte short
  EXPECT_FALSE(reader.U8(6).has_value());
  EXPECT_FALSE(reader.S16le(-1).has_value());
}

TEST(ByteReader, CStringEndsAtTheFirstZeroWithinTheBytes) {
  const ByteReader reader(kBytes);
  EXPECT_EQ(reader.CString(4), "h");
  EXPECT_EQ(reader.CString(5), "");
  EXPECT_FALSE(reader.CString(6).has_value());

  // Without the sixth byte no zero is left in the range. The read must fail, not run on to the
  // zero that still follows in memory.
  const ByteReader unterminated(std::span<const std::uint8_t>(kBytes).first(5));
  EXPECT_FALSE(unterminated.CString(4).has_value());
  EXPECT_FALSE(unterminated.CString(0).has_value());
}

TEST(ByteReader, SubReaderSeesOnlyItsRange) {
  const auto sub = ByteReader(kBytes).Sub(2, 2);
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->size(), 2);
  EXPECT_EQ(sub->U16le(0), 0x80FF);
  // Offsets count from the start of the part: 2 would be the 'h' at offset 4 of the whole array,
  // which the part must not reach.
  EXPECT_FALSE(sub->U8(2).has_value());
  EXPECT_FALSE(ByteReader(kBytes).Sub(4, 3).has_value());
  EXPECT_EQ(ByteReader(kBytes).Chars(4, 1), "h");
  EXPECT_FALSE(ByteReader(kBytes).Chars(4, 3).has_value());
}

TEST(ByteReader, RunsAreReadWholeOrNotAtAll) {
  const ByteReader reader(kBytes);
  struct Case {
    std::int64_t offset;
    std::size_t words;
    bool inside;
    std::vector<std::uint16_t> read;
  } const cases[] = {
      {0, 3, true, {0x1234, 0x80FF, 0x0068}},
      {1, 2, true, {0xFF12, 0x6880}},  // at any offset, odd ones too
      {4, 1, true, {0x0068}},
      {6, 0, true, {}},
      {5, 1, false, {}},   // one byte short
      {2, 3, false, {}},   // the last word past the end
      {-2, 1, false, {}},  // before the start
      {7, 0, false, {}},   // nothing, but from past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << ", " << c.words << " words");
    // A filler that no expected word equals, so that even a partly written run shows.
    std::vector<std::uint16_t> words(c.words, 0xAAAA);
    EXPECT_EQ(reader.U16leRun(c.offset, words), c.inside);
    // Untouched when refused.
    EXPECT_EQ(words, c.inside ? c.read : std::vector<std::uint16_t>(c.words, 0xAAAA));
  }
  std::array<std::uint8_t, 3> bytes{};
  EXPECT_TRUE(reader.U8Run(3, bytes));
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{0x80, 'h', 0}));
  bytes = {};
  EXPECT_FALSE(reader.U8Run(4, bytes));
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{}));
}

}  // namespace
}  // namespace carcolor
