/*
 * Checks the bytes WriteDocument sends to a sink and the end state it returns, for the text report
 * and, in the Documents tests, for the other formats too. Sets come from sample files, hand-laid
 * bytes or builders, and go as image views through WriteDocument into a sink that records,
 * measures, checks or refuses each write. Where a sink takes one piece at a time, a write of the
 * text report is one line; the line counts and LargeSetChecker depend on that, and larger batches
 * are compared with such output. An inconsistent set still ends with `written` true, while a
 * refused write makes it false.
 */
#include <gtest/gtest.h>

#include "broken_sets.h"
#include "core/document.h"
#include "core/input.h"
#include "core/outcome.h"
#include "in_memory_report.h"
#include "large_set.h"
#include "test_files.h"

namespace carcolor {
namespace {

using testing::BrokenCase;
using testing::BrokenCases;
using testing::BuildSet;
using testing::Bytes;
using testing::Hex;
using testing::RunReport;
using testing::TestSet;

// Fifteen columns put a colour line two past the car name, which starts at column 13 after "0000
// 0001 " and the three-character mark. LargeSetChecker looks for the colour's byte at the same
// offset, so the two have to change together.
const std::string kColourIndent(15, ' ');
// Batches as large as a file's.
constexpr std::size_t kLargeBatch = std::size_t{256} << 10;

// The characters are copied one by one into unsigned bytes for MakeInput. The caller has to check
// ok() before it goes through `image`.
Input SampleInput(InputKind kind, const std::string& file) {
  const std::string bytes = testing::ReadFile(testing::SourcePath(file));
  return MakeInput(kind, file, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(Report, WorkedExampleFromTheSampleFiles) {
  const Input text = SampleInput(InputKind::ColorText, "examples/sample.cclatain");
  const Input data = SampleInput(InputKind::ColorData, "examples/sample.carcolor");
  const Input info = SampleInput(InputKind::CarInfo, "examples/sample.carinfo");
  // The views below are taken through `image`, so a sample that did not load has to end the test
  // here.
  ASSERT_TRUE(text.ok() && data.ok() && info.ok());

  testing::StringSink sink;
  const DocumentEnd end =
      WriteDocument({text.image->view(), data.image->view(), info.image->view()}, DocumentKind::Text, sink);
  EXPECT_TRUE(end.written);
  EXPECT_FALSE(end.walk.inconsistency);
  EXPECT_EQ(end.walk.cars_visited, 2);
  const std::string expected = testing::ReadFile(testing::SourcePath("examples/sample-colors.txt"));
  // Holds the expected file itself to its exact bytes: if its five CRLF line ends became LF it
  // would have 164 bytes, and this fails before the longer comparison does.
  ASSERT_EQ(expected.size(), 169u);
  EXPECT_EQ(sink.Text(), expected);
  EXPECT_EQ(sink.writes.size(), 5u);  // one write per line
}

// One set with the exact lines its report must have, CRLF included; `why` names the case in a
// failure's trace.
struct EdgeCase {
  const char* why;
  TestSet set;
  std::vector<std::string> lines;
};

// The hand-laid sets are little-endian. In the colordata, 16-bit list offsets start at byte 8, and
// the first also gives the car count, (offset - 8) / 2 rounded down: 9 gives 0, 10 and 11 give 1,
// 12 gives 2. In the carinfo, eight-byte records start at byte 8: a 32-bit number, printed high
// half first, then the offset of the car's block. Each block here has room for one colour: a
// 16-bit value, its byte, a filler byte, then the name.
std::vector<EdgeCase> EdgeCases() {
  const std::vector<std::string> names = {"Red", "Blue", ""};
  // Car 0's three bytes count as one colour but two are printed. The second index is bytes 14 and
  // 15, 01 00, so Blue, and borrows the first byte of car 1's list. Its value is read from block
  // bytes 26 and 27, 05 1A, as 0x1A05: red 5, green 16, blue 6, each times 8, giving 040 128 048.
  // Its byte is the filler 0x1A. Changing the filler or byte 15 changes the expected line.
  TestSet odd_lists{testing::ColorText({"Red", "Blue"}),
                    // Car 0 runs from 12 to 15, three bytes; car 1 from 15 to the end.
                    Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 12, 0, 15, 0, 0, 0, 1, 0, 0}),
                    Hex({'C', 'A', 'R', 0, 0, 0,    0, 0,    1,    0,   0, 0,    24,   0,    0,    0,    2,   0, 0,
                         0,   30,  0,   0, 0, 0x1F, 0, 0x05, 0x1A, 'A', 0, 0x00, 0x7C, 0x07, 0xEE, 0x7F, 'B', 0})};
  // The second index has only its low byte, 01, in the file, and the terminator supplies the high
  // one, so it names Blue. Its value overlaps the first colour's byte and the filler: 05 42 is
  // 0x4205, red 5, green 16, blue 16, printed 040 128 128.
  TestSet odd_last_list{testing::ColorText({"Red", "Blue"}),
                        // One car from 10 to the end, three bytes: the last index takes the terminator.
                        Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 10, 0, 0, 0, 1}),
                        Hex({'C',  'A', 'R',  0,    0,   0,   0,   0, 2, 0, 1, 0, 16, 0, 0, 0,  //
                             0x1F, 0,   0x05, 0x42, 'O', 'd', 'd', 0})};
  // The list is bytes 11 and 12, index 0. Starting at the even byte 10 instead would take in 0xAA
  // and give index 170, which no name has. The 0xEE in the carinfo is the filler and must not show
  // up in the name.
  TestSet eleven{testing::ColorText({"Red"}),
                 // First offset 11 gives one car whose list starts at the odd byte 11.
                 Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 11, 0, 0xAA, 0, 0}),
                 Hex({'C',  'A',  'R',  0,    0,   0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0,  //
                      0xFF, 0x7F, 0x10, 0xEE, 'E', 0})};
  TestSet name_to_the_end{testing::ColorText({"Red"}), Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 10, 0, 0, 0}),
                          // Neither the car name nor the colour name has its own zero.
                          Hex({'C', 'A', 'R', 0, 0, 0, 0, 0, 4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 'T', 'a', 'i', 'l'})};
  // Takes the last byte off, so that "Red" stops where its file does, just as "Tail" is the end of
  // the carinfo bytes.
  name_to_the_end.colortext.pop_back();

  // The rows go from the car count through list lengths to how a line is spelled. Components are
  // five bits each, red lowest, and are printed times 8: 0x7C01 is red 1 and blue 31, so 008 and
  // 248, and 0xFC01 prints the same because bit 15 plays no part.
  return {
      {"first list offset 8: no cars",
       TestSet{{}, Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 8, 0}), Hex({'C', 'A', 'R', 0})},
       {}},
      {"first list offset 9: no cars",
       TestSet{{}, Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 9, 0, 1}), Hex({'C', 'A', 'R', 0})},
       {}},
      {"first list offset 0x8000: no cars",
       TestSet{{}, Hex({'C', 'C', 'O', 'L', '0', '0', 0, 0, 0x00, 0x80}), Hex({'C', 'A', 'R', 0})},
       {}},
      {"first list offset 10: one car with an empty list",
       BuildSet(names, {{0x00020010, {}, true, "Solo"}}),
       {"0002 0010 [R]Solo\r\n"}},
      {"first list offset 11: one car",
       eleven,
       {"0000 0003    E\r\n", kColourIndent + "10 (R:248 G:248 B:248) Red\r\n"}},
      {"equal offsets: a car without colours between two",
       BuildSet(names, {{1, {{0, 0x001F, 1}}, false, "A"}, {2, {}, false, "B"}, {3, {{1, 0x7C00, 2}}, true, "C"}}),
       {"0000 0001    A\r\n", kColourIndent + "01 (R:248 G:000 B:000) Red\r\n", "0000 0002    B\r\n",
        "0000 0003 [R]C\r\n", kColourIndent + "02 (R:000 G:000 B:248) Blue\r\n"}},
      {"odd-length lists: one more colour than the count",
       odd_lists,
       {"0000 0001    A\r\n", kColourIndent + "05 (R:248 G:000 B:000) Red\r\n",
        kColourIndent + "1A (R:040 G:128 B:048) Blue\r\n", "0000 0002 [R]B\r\n",
        kColourIndent + "07 (R:000 G:000 B:248) Red\r\n"}},
      {"odd-length last list reads the terminator",
       odd_last_list,
       {"0001 0002    Odd\r\n", kColourIndent + "05 (R:248 G:000 B:000) Red\r\n",
        kColourIndent + "42 (R:040 G:128 B:128) Blue\r\n"}},
      {"empty names, marked and unmarked",
       BuildSet(names, {{0xFFFF0000, {{2, 0, 0}}, true, ""}, {0x0000FFFF, {{2, 0, 0}}, false, ""}}),
       {"FFFF 0000 [R]\r\n", kColourIndent + "00 (R:000 G:000 B:000) \r\n", "0000 FFFF    \r\n",
        kColourIndent + "00 (R:000 G:000 B:000) \r\n"}},
      {"upper-case hexadecimal",
       BuildSet(names, {{0xABCD00EF, {{0, 0, 0x0A}, {0, 0, 0xFF}}, false, "x"}}),
       {"ABCD 00EF    x\r\n", kColourIndent + "0A (R:000 G:000 B:000) Red\r\n",
        kColourIndent + "FF (R:000 G:000 B:000) Red\r\n"}},
      {"components 0, 1 and 31; bit 15 ignored",
       BuildSet(names,
                {{7, {{0, 0x7C01, 0}, {0, 0xFC01, 0}, {1, 0x03E0, 0}, {1, 0x7FFF, 0}, {1, 0xFFFF, 0}}, false, "c"}}),
       {"0000 0007    c\r\n", kColourIndent + "00 (R:008 G:000 B:248) Red\r\n",
        kColourIndent + "00 (R:008 G:000 B:248) Red\r\n", kColourIndent + "00 (R:000 G:248 B:000) Blue\r\n",
        kColourIndent + "00 (R:248 G:248 B:248) Blue\r\n", kColourIndent + "00 (R:248 G:248 B:248) Blue\r\n"}},
      {"only the first 0x7F is the marker", BuildSet(names, {{1, {}, true, "\x7fX"}}), {"0000 0001 [R]\x7fX\r\n"}},
      {"names run to the end of their files",
       name_to_the_end,
       {"0000 0004    Tail\r\n", kColourIndent + "00 (R:000 G:000 B:000) Red\r\n"}},
  };
}

TEST(Report, LinesOfEdgeCases) {
  for (const EdgeCase& c : EdgeCases()) {
    SCOPED_TRACE(c.why);
    const auto output = RunReport(c.set);
    // The message after << is evaluated only when the expectation fails, which is when there is an
    // inconsistency to dereference.
    EXPECT_FALSE(output.end.walk.inconsistency) << Describe(*output.end.walk.inconsistency);
    EXPECT_EQ(output.lines, c.lines);
  }
}

// The 300,000-byte name is longer than the 262,144 bytes of a large batch, while the 5,000-byte
// one fits within it. Both are sent each way, and the text must not depend on which path the name
// took.
TEST(Report, NamesLongerThanALineBufferComeOutWhole) {
  // Longer than the line buffer of the first of these reports, than what is
  // kept of a colour name's form, and than the batch a report is gathered in.
  const std::string car_name(5000, 'c'), long_car_name(300'000, 'C');
  const std::string colour_name(5000, 'n');
  for (const std::string& name : {car_name, long_car_name}) {
    const testing::TestImages images(BuildSet({colour_name}, {{1, {{0, 0, 0}, {0, 0, 0}}, false, name}}));
    for (const std::size_t batch_bytes : {OutputSink::kEachPiece, kLargeBatch}) {
      SCOPED_TRACE(::testing::Message() << name.size() << " bytes in batches of " << batch_bytes);
      testing::StringSink sink(batch_bytes);
      ASSERT_TRUE(WriteDocument(images.set(), DocumentKind::Text, sink).written);
      const std::string colour_line = kColourIndent + "00 (R:000 G:000 B:000) " + colour_name + "\r\n";
      EXPECT_TRUE(testing::SameBytes(sink.Text(), "0000 0001    " + name + "\r\n" + colour_line + colour_line));
      if (batch_bytes == OutputSink::kEachPiece) {
        // The car line and its two colour lines: a long name must not split a line over several
        // writes.
        EXPECT_EQ(sink.writes.size(), 3u);
      }
    }
  }
}

// Records the largest piece it is handed.
class LargestPieceSink final : public OutputSink {
 public:
  // Passes the batch size on to the base class, which decides how much is gathered before Write is
  // called; this sink only measures and never fails.
  explicit LargestPieceSink(std::size_t batch_bytes) : OutputSink(batch_bytes) {}
  bool Write(std::string_view bytes) override {
    largest = std::max(largest, bytes.size());
    total += bytes.size();
    return true;
  }
  std::size_t largest = 0, total = 0;
};

// What is bounded is the size of a single write, so that the memory a document needs for output
// does not grow with the colours of a car. The sum of the writes is checked as well, since a
// document cut short would also have small pieces.
TEST(Documents, ACarOfManyColoursGoesOutInBoundedPieces) {
  // One car of 300,000 colours: tens of megabytes in every format.
  const testing::TestImages images(testing::BuildLargeSet({.cars = 1, .last_car_colours = 300'000}));
  for (const DocumentKind kind : {DocumentKind::Text, DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Handed over a piece at a time: a line, a row, a colour, never a car.
    LargestPieceSink pieces(1);
    ASSERT_TRUE(WriteDocument(images.set(), kind, pieces).written);
    EXPECT_GT(pieces.total, std::size_t{10} << 20);
    EXPECT_LE(pieces.largest, std::size_t{16} << 10);  // the page's head is the largest
    // And in batches: each at most a piece past the batch's size.
    LargestPieceSink batches(kLargeBatch);
    ASSERT_TRUE(WriteDocument(images.set(), kind, batches).written);
    // Equal totals show that gathering neither dropped nor repeated bytes; the bound below allows
    // for the piece that takes a batch past its size.
    EXPECT_EQ(batches.total, pieces.total);
    EXPECT_LE(batches.largest, kLargeBatch + pieces.largest);
  }
}

// The output gathered with a batch size of 1 is the reference, and each larger batch must join up
// to the same bytes, wherever its boundaries fall.
TEST(Documents, EveryBatchSizeGivesTheSameBytes) {
  // Colour-name forms either side of the length that goes in one move, and a
  // name and a car name (which every row of the CSV table repeats) longer than
  // the room a batch keeps after itself.
  std::vector<std::string> names;
  for (std::size_t size = 1; size <= 48; ++size) names.emplace_back(size, static_cast<char>('a' + size % 26));
  // The 49th name, at index 48. Since 5 and 49 share no factor, the index i * 5 % 49 below goes
  // through all the names before it repeats, and comes to this one first at i = 39 (195 % 49 =
  // 48), then every 49 colours.
  names.emplace_back(40'000, 'L');
  std::vector<testing::TestColour> colours;
  for (std::uint16_t i = 0; i < 1000; ++i)
    colours.push_back({static_cast<std::uint16_t>(i * 5 % names.size()), i, static_cast<std::uint8_t>(i)});
  const testing::TestImages images(
      BuildSet(names, {{1, colours, false, "Short"}, {2, colours, true, std::string(40'000, 'C')}}));
  for (const DocumentKind kind : {DocumentKind::Text, DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json}) {
    testing::StringSink pieces(1);
    ASSERT_TRUE(WriteDocument(images.set(), kind, pieces).written);
    for (const std::size_t batch_bytes : {std::size_t{60}, std::size_t{4096}, kLargeBatch}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(kind) << " in batches of " << batch_bytes);
      testing::StringSink batched(batch_bytes);
      ASSERT_TRUE(WriteDocument(images.set(), kind, batched).written);
      EXPECT_TRUE(testing::SameBytes(batched.Text(), pieces.Text()));
    }
  }
}

// Checks each line of a large set against what the set was built to hold,
// without keeping the lines.
class LargeSetChecker final : public OutputSink {
 public:
  // The size must be the one the set was built with and have at least one car, because Write works
  // out the last car as cars - 1.
  explicit LargeSetChecker(const testing::LargeSetSize& size) : size_(size) {}

  // Follows the order of the report: each car but the last is a single line without colours, then
  // comes the last car's line, then its colours. It takes every call as exactly one line, so it
  // cannot be used with a sink that batches.
  bool Write(std::string_view line) override {
    const std::size_t last_car = size_.cars - 1;
    if (car_ < last_car || colour_ == kCarLine) {
      // The first ten characters, the car's number and a space, are skipped and so are not checked
      // here.
      EXPECT_EQ(line.substr(10), ExpectedCarTail(car_)) << "car " << car_;
      if (car_ < last_car)
        ++car_;
      else
        colour_ = 0;
    } else {
      // Colour 300 of a set with 1000 names has the byte 300 % 256 = 44, printed 2C, and the name
      // 300 * 7 % 1000 = 100; 100 % 3 is 1, so the line ends in "Red 0100". The colour components
      // are not compared. These formulas have to agree with what BuildLargeSet lays down.
      const std::size_t j = colour_++;
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02zX", j % 256);
      const std::size_t k = j * 7 % size_.colour_names;
      EXPECT_EQ(line.substr(15, 2), byte) << "colour " << j;
      EXPECT_TRUE(line.ends_with(") " +
                                 std::string(k % 3 == 0   ? "Metallic Blue"
                                             : k % 3 == 1 ? "Red"
                                                          : "Pearl White") +
                                 " " + Digits4(k) + "\r\n"))
          << "colour " << j << ": " << line;
    }
    ++lines;
    return true;
  }

  // Counted here and compared by the test at the end, because a report that stops early would pass
  // every check made per line.
  std::size_t lines = 0;

 private:
  // Means that the last car's own line is still to come; after it, colour_ counts from 0. No
  // colour index reaches this value.
  static constexpr std::size_t kCarLine = SIZE_MAX;

  // The remainder keeps the number to four digits, padded with zeros: 7 gives "0007".
  static std::string Digits4(std::size_t k) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04zu", k % 10000);
    return digits;
  }
  // Past record 8190 the names repeat: car 8192 has owner 1 and ends in "   Bb", like car 1. When
  // the owner divides by 5 the mark takes the place of the capital, so car 5 ends in "[R]f". The
  // last car has a name of its own and is tested first.
  std::string ExpectedCarTail(std::size_t car) const {
    if (car == size_.cars - 1) return "[R]The last car\r\n";
    const std::size_t owner = car % 8191;  // the record whose bytes hold the block
    const char second = static_cast<char>('a' + owner % 26);
    if (owner % 5 == 0) return std::string("[R]") + second + "\r\n";
    return std::string("   ") + static_cast<char>('A' + owner % 26) + second + "\r\n";
  }

  testing::LargeSetSize size_;
  std::size_t car_ = 0;
  std::size_t colour_ = kCarLine;
};

TEST(Report, LargestSetsTheOffsetsAllow) {
  // 16379 cars put the first list at 8 + 2 * 16379 = 32766. One more would need 0x8000, which the
  // edge cases expect to mean no cars.
  const testing::LargeSetSize sizes[] = {
      {.cars = 16379, .last_car_colours = 200'000, .colour_names = 1000},  // the largest car count
      {.cars = 9000, .last_car_colours = 40'000, .colour_names = 3000},    // blocks shared past record 8190
      {.cars = 3, .last_car_colours = 5, .colour_names = 2},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.cars);
    const testing::TestImages images(testing::BuildLargeSet(size));
    LargeSetChecker checker(size);
    const DocumentEnd end = WriteDocument(images.set(), DocumentKind::Text, checker);
    EXPECT_FALSE(end.walk.inconsistency) << Describe(*end.walk.inconsistency);
    EXPECT_EQ(end.walk.cars_visited, static_cast<std::int64_t>(size.cars));
    EXPECT_EQ(checker.lines, size.cars + size.last_car_colours);
  }
}

TEST(Report, InconsistentSetsStopBeforeTheFirstUnreadableCar) {
  for (const BrokenCase& c : BrokenCases()) {
    SCOPED_TRACE(c.why);
    const auto output = RunReport(c.set);
    // Ends the test if there is no inconsistency, since the next line dereferences it.
    ASSERT_TRUE(output.end.walk.inconsistency);
    EXPECT_EQ(Describe(*output.end.walk.inconsistency), c.message);
    EXPECT_EQ(output.lines.size(), c.lines_before);
    // Each line before the bad car did go out, so the write counts as done although the walk ended
    // early.
    EXPECT_TRUE(output.end.written);
  }
}

TEST(Report, BatchesHaveTheSameTextCutAtTheirSize) {
  std::vector<std::pair<const char*, TestSet>> sets = {
      {"large set", testing::BuildLargeSet({.cars = 16000, .last_car_colours = 40'000})}};
  for (BrokenCase& c : BrokenCases()) sets.emplace_back(c.why, std::move(c.set));
  for (const auto& [why, set] : sets) {
    const testing::TestImages images(set);
    testing::StringSink single;
    const DocumentEnd expected = WriteDocument(images.set(), DocumentKind::Text, single);
    // Taken from the unbatched run, where each write is one line; it limits how far a write can go
    // past the batch size below.
    std::size_t longest_line = 0;
    for (const std::string& line : single.writes) longest_line = std::max(longest_line, line.size());
    for (const std::size_t batch_bytes : {std::size_t{1}, std::size_t{60}, std::size_t{4096}, std::size_t{1} << 18}) {
      SCOPED_TRACE(std::string(why) + ", batches of " + std::to_string(batch_bytes));
      testing::StringSink batched(batch_bytes);
      const DocumentEnd end = WriteDocument(images.set(), DocumentKind::Text, batched);
      EXPECT_EQ(end.walk.inconsistency.has_value(), expected.walk.inconsistency.has_value());
      EXPECT_EQ(end.walk.cars_visited, expected.walk.cars_visited);
      EXPECT_TRUE(testing::SameBytes(batched.Text(), single.Text()));
      if (batch_bytes == 1) {
        // With a batch size of 1 each line already fills a batch, so the writes must match one for
        // one, not just when joined.
        EXPECT_TRUE(batched.writes == single.writes);
      }
      for (std::size_t i = 0; i < batched.writes.size(); ++i) {
        // With batches of 60 and a longest line of 70, a write may be 60 or 120 bytes, both under
        // 130. The last write holds what is left over and may have any size under the limit.
        const std::size_t size = batched.writes[i].size();
        // Handed over once a line takes it past a whole batch, so that every
        // write but the last ends on a batch's boundary.
        ASSERT_LT(size, batch_bytes + longest_line) << "write " << i;
        if (i + 1 < batched.writes.size()) {
          ASSERT_EQ(size % batch_bytes, 0u) << "write " << i << " of " << size;
        }
      }
    }
  }
}

// Fails on the line it is told to, as a disk that fills would.
class FailingSink final : public OutputSink {
 public:
  explicit FailingSink(std::size_t fail_at) : fail_at_(fail_at) {}
  // The first fail_at writes succeed and the next is refused. The refused one is counted too, so
  // fail_at 0 refuses at once with a count of 1.
  bool Write(std::string_view) override { return ++writes_ <= fail_at_; }
  std::size_t writes() const { return writes_; }

 private:
  std::size_t fail_at_;
  std::size_t writes_ = 0;
};

TEST(Report, StopsAtTheFirstLineThatDoesNotGoOut) {
  const testing::TestImages images(BuildSet({"Red"}, {{1, {{0, 0, 0}, {0, 0, 0}}, false, "a"}, {2, {}, false, "b"}}));
  // The report has four lines: car a, its two colours, and car b. Values 0 to 3 refuse each in
  // turn; with 4 nothing would fail.
  for (std::size_t fail_at = 0; fail_at < 4; ++fail_at) {
    SCOPED_TRACE(fail_at);
    FailingSink sink(fail_at);
    const DocumentEnd end = WriteDocument(images.set(), DocumentKind::Text, sink);
    EXPECT_FALSE(end.written);
    EXPECT_TRUE(end.walk.stopped);
    // Exactly one write past the accepted ones: after a refusal the sink must not be called again.
    EXPECT_EQ(sink.writes(), fail_at + 1);
  }
}

// The path has a space in it and must come through unchanged. An allocation failure is the
// exception: its message leaves the path out.
TEST(FileFailure, PathThenSuffix) {
  struct Case {
    Failure failure;
    const char* message;
  } const cases[] = {
      {Failure::Open, "/data/a b.cclatain - File Open Error"},
      {Failure::Seek, "/data/a b.cclatain - File Seek Error"},
      {Failure::Read, "/data/a b.cclatain - File Read Error"},
      {Failure::UnknownType, "/data/a b.cclatain - Unknown File Type"},
      {Failure::Create, "/data/a b.cclatain - File Create Error"},
      {Failure::Write, "/data/a b.cclatain - File Write Error"},
      {Failure::Allocation, "Memory allocation Error"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = FileFailure(c.failure, "/data/a b.cclatain");
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_FALSE(outcome.ok());
  }
}

}  // namespace
}  // namespace carcolor
