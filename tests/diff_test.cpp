// Two sets built in memory compared: one row per kind of change, each with
// the text form it must give and its summary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/diff_document.h"
#include "core/outcome.h"
#include "in_memory_report.h"
#include "set_builder.h"
#include "test_files.h"

namespace carcolor {
namespace {

using testing::BuildSet;
using testing::TestCar;
using testing::TestSet;

// A colour refers to its name by index here: 0 is Red, 1 Blue, 2 Green. The names need not fit the
// values: a black 0x0000 is called Green below.
const std::vector<std::string> kNames = {"Red", "Blue", "Green"};

// Three cars of two colours each, as the rows below change them.
std::vector<TestCar> ThreeCars() {
  // The bytes run from 0x01 to 0x06, so no two colours give the same line and a wrong one shows in
  // the text. Beta alone is marked, and the identifiers rise in the order of the cars. The rows
  // below change cars and colours by position, so changing the order here changes what they test.
  return {{0x00010001, {{0, 0x001F, 0x01}, {1, 0x7C00, 0x02}}, false, "Alpha"},
          {0x00010002, {{1, 0x03E0, 0x03}, {2, 0x0000, 0x04}}, true, "Beta"},
          {0x00010003, {{2, 0x7FFF, 0x05}, {0, 0x0421, 0x06}}, false, "Gamma"}};
}

// Text and summary come from one comparison, so a test can check that the document and the counts
// agree.
struct Compared {
  std::string text;
  DiffSummary summary;
};

// Sets are compared in memory and written to a string, with no file or process between. The
// defaults give the text form and no file names, which is why the JSON test below expects empty
// strings for the files.
Compared Compare(const TestSet& old_set, const TestSet& new_set, DocumentKind kind = DocumentKind::Text,
                 const DiffNames& names = {}) {
  // The images are named locals, so they live until the document is written and anything the diff
  // may refer to in them is still there.
  const testing::TestImages old_images(old_set), new_images(new_set);
  auto compared = SetDiff::Compare(old_images.set(), new_images.set());
  // An inconsistent set gives the other alternative of the variant. ADD_FAILURE records it and
  // lets the function return an empty value; an ASSERT macro would not compile here, since it
  // returns without a value.
  if (!std::holds_alternative<SetDiff>(compared)) {
    ADD_FAILURE() << "a set is inconsistent";
    return {};
  }
  const SetDiff& diff = std::get<SetDiff>(compared);
  testing::StringSink sink;
  EXPECT_TRUE(WriteDiffDocument(diff, kind, sink, names).written);
  return {sink.Text(), diff.summary()};
}

// The report's lines, as the text form marks them.
std::string CarLine(const TestCar& car, std::string_view mark) {
  // An identifier is written as its two halves, so 0x00010002 becomes "0001 0002 ". That is ten
  // characters and the closing zero, which fits in twelve while each half has at most four digits.
  char id[12];
  std::snprintf(id, sizeof id, "%04X %04X ", car.id >> 16, car.id & 0xFFFF);
  // Three spaces stand in for a missing [R], which keeps the names in one column. The mark is two
  // characters as well: minus, plus or a blank, then a space.
  return std::string(mark) + id + (car.marked ? "[R]" : "   ") + car.name + "\r\n";
}
std::string ColourLine(const testing::TestColour& colour, std::string_view mark,
                       const std::vector<std::string>& names = kNames) {
  char line[64];
  // Each channel is five bits, red lowest, and is shown times 8: the word 0x7C00 gives R 000, G
  // 000, B 248. Bit 15 is masked off with the rest, so two words that differ there alone give the
  // same line.
  std::snprintf(line, sizeof line, "               %02X (R:%03u G:%03u B:%03u) ", colour.byte, (colour.word & 31u) * 8,
                ((colour.word >> 5) & 31u) * 8, ((colour.word >> 10) & 31u) * 8);
  return std::string(mark) + line + names[colour.name_index] + "\r\n";
}
// The summary line, its counts named by the table of the summary's fields.
std::string Summary(const DiffSummary& s) {
  std::string line;
  for (std::size_t k = 0; k < kSummaryFields.size(); ++k) {
    const SummaryField& field = kSummaryFields[k];
    // A new group begins at the first field and wherever the thing counted differs from the field
    // before; other fields follow after a comma. Three cars added would read "cars: 3 added, 0
    // removed" and so on, then "; colours: ". This needs the fields of one thing to stand together
    // in the table.
    if (k == 0 || field.things != kSummaryFields[k - 1].things)
      line += std::string(k == 0 ? "" : "; ") + std::string(field.things) + ": ";
    else
      line += ", ";
    // The table holds a pointer to the member for each count, so the number and its word come from
    // the same entry and cannot drift apart.
    line += std::to_string(s.*field.count) + " " + std::string(field.change);
  }
  return line + "\r\n";
}

struct Case {
  const char* why;
  std::vector<TestCar> old_cars, new_cars;
  std::string lines;  // before the summary
  // The counts are cars added, removed, changed and moved, then colours changed, added and
  // removed. {0, 1, 0, 0, 0, 0, 2} is one car removed along with its two colours.
  DiffSummary summary;
};

std::vector<Case> Cases() {
  const std::vector<TestCar> base = ThreeCars();
  // Each change is applied to a fresh copy, so rows do not affect each other and `base` still
  // holds the old values when the expected lines are made from it.
  const auto changed = [&](auto&& change) {
    std::vector<TestCar> cars = base;
    change(cars);
    return cars;
  };
  // Its identifier is above those of the three cars, wherever it is put in. Places among the
  // identifiers are tried in a test of their own.
  const TestCar extra{0x00020000, {{2, 0x1234, 0x77}}, true, "Extra"};
  // A change of marker or name shows the car twice, old with a minus and new with a plus. A change
  // in its colours alone shows the car once with a blank mark, above the colours that differ, and
  // a move shows it once with nothing below. CarLine does not read the colours, so the cars
  // written out in the expected lines leave them empty.
  std::vector<Case> cases = {
      {"the same sets", base, base, "", {}},
      {"both empty", {}, {}, "", {}},
      {"the marker alone",
       base,
       changed([](auto& c) { c[1].marked = false; }),
       CarLine(base[1], "- ") + CarLine({base[1].id, {}, false, "Beta"}, "+ "),
       {0, 0, 1, 0, 0, 0, 0}},
      {"the name alone",
       base,
       changed([](auto& c) { c[2].name = "Gamma II"; }),
       CarLine(base[2], "- ") + CarLine({base[2].id, {}, false, "Gamma II"}, "+ "),
       {0, 0, 1, 0, 0, 0, 0}},
      {"a colour's byte alone",
       base,
       changed([](auto& c) { c[0].colours[1].byte = 0x99; }),
       CarLine(base[0], "  ") + ColourLine(base[0].colours[1], "- ") + ColourLine({1, 0x7C00, 0x99}, "+ "),
       {0, 0, 1, 0, 1, 0, 0}},
      {"a colour's red alone",
       base,
       changed([](auto& c) { c[0].colours[0].word = 0x001E; }),
       CarLine(base[0], "  ") + ColourLine(base[0].colours[0], "- ") + ColourLine({0, 0x001E, 0x01}, "+ "),
       {0, 0, 1, 0, 1, 0, 0}},
      {"a colour's green alone",
       base,
       changed([](auto& c) { c[1].colours[0].word = 0x0020; }),
       CarLine(base[1], "  ") + ColourLine(base[1].colours[0], "- ") + ColourLine({1, 0x0020, 0x03}, "+ "),
       {0, 0, 1, 0, 1, 0, 0}},
      {"a colour's blue alone",
       base,
       changed([](auto& c) { c[1].colours[1].word = 0x0400; }),
       CarLine(base[1], "  ") + ColourLine(base[1].colours[1], "- ") + ColourLine({2, 0x0400, 0x04}, "+ "),
       {0, 0, 1, 0, 1, 0, 0}},
      // The lines are the same; the JSON and CSV say which bit.
      {"a colour's bit 15 alone",
       base,
       changed([](auto& c) { c[2].colours[0].word = 0xFFFF; }),
       CarLine(base[2], "  ") + ColourLine(base[2].colours[0], "- ") + ColourLine({2, 0xFFFF, 0x05}, "+ "),
       {0, 0, 1, 0, 1, 0, 0}},
      {"a colour's name alone",
       base,
       changed([](auto& c) { c[2].colours[1].name_index = 1; }),
       CarLine(base[2], "  ") + ColourLine(base[2].colours[1], "- ") + ColourLine({1, 0x0421, 0x06}, "+ "),
       {0, 0, 1, 0, 1, 0, 0}},
      {"a colour added at the end",
       base,
       changed([](auto& c) {
         // The new colour gets index 2 in a car that had two. No earlier colour shifts, so one
         // addition is reported and no change.
         c[0].colours.push_back({2, 0x1111, 0x10});
       }),
       CarLine(base[0], "  ") + ColourLine({2, 0x1111, 0x10}, "+ "),
       {0, 0, 1, 0, 0, 1, 0}},
      {"a colour removed at the end",
       base,
       changed([](auto& c) { c[1].colours.pop_back(); }),
       CarLine(base[1], "  ") + ColourLine(base[1].colours[1], "- "),
       {0, 0, 1, 0, 0, 0, 1}},
      {"a car added at the start",
       base,
       changed([&](auto& c) { c.insert(c.begin(), extra); }),
       CarLine(extra, "+ ") + ColourLine(extra.colours[0], "+ "),
       {1, 0, 0, 0, 0, 1, 0}},
      {"a car added in the middle",
       base,
       changed([&](auto& c) { c.insert(c.begin() + 1, extra); }),
       CarLine(extra, "+ ") + ColourLine(extra.colours[0], "+ "),
       {1, 0, 0, 0, 0, 1, 0}},
      {"a car added at the end",
       base,
       changed([&](auto& c) { c.push_back(extra); }),
       CarLine(extra, "+ ") + ColourLine(extra.colours[0], "+ "),
       {1, 0, 0, 0, 0, 1, 0}},
      {"a car removed at the start",
       base,
       changed([](auto& c) { c.erase(c.begin()); }),
       CarLine(base[0], "- ") + ColourLine(base[0].colours[0], "- ") + ColourLine(base[0].colours[1], "- "),
       {0, 1, 0, 0, 0, 0, 2}},
      {"a car removed in the middle",
       base,
       changed([](auto& c) { c.erase(c.begin() + 1); }),
       CarLine(base[1], "- ") + ColourLine(base[1].colours[0], "- ") + ColourLine(base[1].colours[1], "- "),
       {0, 1, 0, 0, 0, 0, 2}},
      {"a car removed at the end",
       base,
       changed([](auto& c) { c.pop_back(); }),
       CarLine(base[2], "- ") + ColourLine(base[2].colours[0], "- ") + ColourLine(base[2].colours[1], "- "),
       {0, 1, 0, 0, 0, 0, 2}},
      {"a car moved to the end",
       base,
       changed([](auto& c) { std::rotate(c.begin(), c.begin() + 1, c.end()); }),
       CarLine(base[0], "  "),
       {0, 0, 0, 1, 0, 0, 0}},
      // Of two cars that swap places, the one that comes first in the old set
      // moved, as diff would have it.
      {"two cars swapped",
       base,
       changed([](auto& c) { std::swap(c[0], c[1]); }),
       CarLine(base[0], "  "),
       {0, 0, 0, 1, 0, 0, 0}},
      // Changed, not moved: the change says both its places.
      {"a car moved and changed",
       base,
       changed([](auto& c) {
         // Rotating by one turns Alpha, Beta, Gamma into Beta, Gamma, Alpha. The car renamed next
         // at position 2 is therefore Alpha, the one that moved.
         std::rotate(c.begin(), c.begin() + 1, c.end());
         c[2].name = "Alpha II";
       }),
       CarLine(base[0], "- ") + CarLine({base[0].id, {}, false, "Alpha II"}, "+ "),
       {0, 0, 1, 0, 0, 0, 0}},
      // Three in reverse: one keeps its place, two have moved.
      {"three cars reversed",
       base,
       changed([](auto& c) { std::reverse(c.begin(), c.end()); }),
       CarLine(base[1], "  ") + CarLine(base[0], "  "),
       {0, 0, 0, 2, 0, 0, 0}},
      {"every car added",
       {},
       base,
       CarLine(base[0], "+ ") + ColourLine(base[0].colours[0], "+ ") + ColourLine(base[0].colours[1], "+ ") +
           CarLine(base[1], "+ ") + ColourLine(base[1].colours[0], "+ ") + ColourLine(base[1].colours[1], "+ ") +
           CarLine(base[2], "+ ") + ColourLine(base[2].colours[0], "+ ") + ColourLine(base[2].colours[1], "+ "),
       {3, 0, 0, 0, 0, 6, 0}},
      {"every car removed",
       {base[1]},
       {},
       CarLine(base[1], "- ") + ColourLine(base[1].colours[0], "- ") + ColourLine(base[1].colours[1], "- "),
       {0, 1, 0, 0, 0, 0, 2}},
  };
  // Each of the colour's bytes that differs is one lower: a comparison of the
  // raw bytes that took "greater by one" for "the same" would miss it.
  const testing::TestColour one_lower{1, 0x7FFE, 0x04};
  // The colour {2, 0x7FFF, 0x05} becomes {1, 0x7FFE, 0x04}: name index, word and byte each fall by
  // one. Red goes from 248 to 240 while green and blue stay.
  cases.push_back({"every field of a colour one lower",
                   base,
                   changed([&](auto& c) { c[2].colours[0] = one_lower; }),
                   CarLine(base[2], "  ") + ColourLine(base[2].colours[0], "- ") + ColourLine(one_lower, "+ "),
                   {0, 0, 1, 0, 1, 0, 0}});
  // As many cars changed as moved, and nothing added or removed: not the same.
  cases.push_back({"one car moved, another changed",
                   base,
                   changed([](auto& c) {
                     // The order is now Beta, Gamma, Alpha, so position 0 is Beta, which is
                     // renamed but keeps its place relative to Gamma. The expected lines follow
                     // the new order: Beta's change first, then Alpha's move.
                     std::rotate(c.begin(), c.begin() + 1, c.end());
                     c[0].name = "Beta II";
                   }),
                   CarLine(base[1], "- ") + CarLine({base[1].id, {}, true, "Beta II"}, "+ ") + CarLine(base[0], "  "),
                   {0, 0, 1, 1, 0, 0, 0}});
  // Cars that share an identifier are matched in the order they come.
  TestCar twin_a = base[0], twin_b = base[0];
  // Only the name tells the twins apart, so the expected lines show which of them was matched.
  // With one twin left in the new set, the first pair matches and the second car, "Alpha 2", is
  // the one removed.
  twin_b.name = "Alpha 2";
  cases.push_back({"two cars of one identifier in the old set",
                   {twin_a, twin_b},
                   {twin_a},
                   CarLine(twin_b, "- ") + ColourLine(twin_b.colours[0], "- ") + ColourLine(twin_b.colours[1], "- "),
                   {0, 1, 0, 0, 0, 0, 2}});
  TestCar twin_c = twin_b;
  twin_c.name = "Alpha 3";
  // The first cars match each other exactly and the second ones are paired, giving one change of
  // name from "Alpha 2" to "Alpha 3". Matching by name as well would report one car removed and
  // one added instead.
  cases.push_back({"two cars of one identifier in both sets",
                   {twin_a, twin_b},
                   {twin_a, twin_c},
                   CarLine(twin_b, "- ") + CarLine(twin_c, "+ "),
                   {0, 0, 1, 0, 0, 0, 0}});
  // A removed car goes after the car before it in the old set, even where an
  // added one follows that car now.
  cases.push_back({"a car removed where another is added",
                   base,
                   changed([&](auto& c) { c[1] = extra; }),
                   CarLine(base[1], "- ") + ColourLine(base[1].colours[0], "- ") +
                       ColourLine(base[1].colours[1], "- ") + CarLine(extra, "+ ") + ColourLine(extra.colours[0], "+ "),
                   {1, 1, 0, 0, 0, 1, 2}});
  return cases;
}

TEST(SetDiff, EachKindOfChangeInTheTextForm) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.why);
    const Compared compared = Compare(BuildSet(kNames, c.old_cars), BuildSet(kNames, c.new_cars));
    // The whole document is compared, so a line too many fails as surely as one that is missing.
    EXPECT_EQ(compared.text, c.lines + Summary(c.summary));
    // The sets count as the same exactly when no line is expected. A move alone must make this
    // false, though nothing in the car has changed.
    EXPECT_EQ(compared.summary.same(), c.lines.empty());
  }
}

// Cars are matched by identifier whatever the order of the identifiers: a
// car added or removed whose identifier is below, between or above those of
// the cars around it, at the start, in the middle and at the end.
TEST(SetDiff, CarsAddedAndRemovedWhateverTheirIdentifiers) {
  const std::vector<TestCar> base = {{0x00100000, {{0, 0x001F, 1}}, false, "Ten"},
                                     {0x00200000, {{1, 0x03E0, 2}}, false, "Twenty"},
                                     {0x00300000, {{2, 0x7C00, 3}}, false, "Thirty"}};
  // The four identifiers lie below 0x00100000, in each of the two gaps and above 0x00300000.
  for (const std::uint32_t id : {0x00050000u, 0x00150000u, 0x00250000u, 0x00350000u}) {
    // The end is included, so there are four places for four identifiers: 16 arrangements. Most
    // leave the identifiers out of order, which a matching that relied on sorted input would get
    // wrong.
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const TestCar odd{id, {{1, 0x1234, 9}}, true, "Odd"};
      std::vector<TestCar> with = base;
      with.insert(with.begin() + static_cast<std::ptrdiff_t>(at), odd);
      SCOPED_TRACE(::testing::Message() << "identifier " << std::hex << id << " at " << at);
      const std::string lines = CarLine(odd, "+ ") + ColourLine(odd.colours[0], "+ ");
      // The same two sets are compared in both directions, so what is added one way must be
      // removed the other, with the three other cars left unreported.
      const Compared added = Compare(BuildSet(kNames, base), BuildSet(kNames, with));
      EXPECT_EQ(added.text, lines + Summary({1, 0, 0, 0, 0, 1, 0}));
      const std::string removed_lines = CarLine(odd, "- ") + ColourLine(odd.colours[0], "- ");
      const Compared removed = Compare(BuildSet(kNames, with), BuildSet(kNames, base));
      EXPECT_EQ(removed.text, removed_lines + Summary({0, 1, 0, 0, 0, 0, 1}));
    }
  }
}

// A car past a run of colours (256) is compared whole: its 281st colour
// changed, as every form says it, and one added at its end.
TEST(SetDiff, ACarOfThreeHundredColoursInEveryForm) {
  TestCar car{0x00070001, {}, false, "Long"};
  // The word is the colour's own index, so each colour has its own value and one read from a wrong
  // place would show. Names alternate between Red and Blue. Colour 280 is thus word 0x0118 with
  // the name Red: R 24 * 8 = 192, G 8 * 8 = 64, B 0.
  for (std::uint16_t j = 0; j < 300; ++j) car.colours.push_back({static_cast<std::uint16_t>(j % 2), j, 0x10});
  TestCar changed = car;
  // Index 280 is past the first 256, and so is the colour added next at index 300. The new values
  // differ from the old in the byte, the name and each channel, so each field has a difference to
  // report.
  changed.colours[280] = {2, 0x7FFF, 0x11};
  changed.colours.push_back({1, 0x0042, 0x12});
  const TestSet old_set = BuildSet(kNames, {car}), new_set = BuildSet(kNames, {changed});
  const Compared text = Compare(old_set, new_set);
  EXPECT_EQ(text.text, CarLine(car, "  ") + ColourLine(car.colours[280], "- ") +
                           ColourLine(changed.colours[280], "+ ") + ColourLine(changed.colours[300], "+ ") +
                           Summary({0, 0, 1, 0, 1, 1, 0}));
  const std::string csv = Compare(old_set, new_set, DocumentKind::Csv).text;
  // Indexes in the CSV count from 0. A colour is "changed" or "added" in its own rows, and the
  // added one has both car indexes, since its car is in both sets, but an empty old value.
  for (const char* row :
       {"0x00070001,changed,0,0,280,byte,0x10,0x11\r\n", "0x00070001,changed,0,0,280,red,192,248\r\n",
        "0x00070001,changed,0,0,280,green,64,248\r\n", "0x00070001,changed,0,0,280,blue,0,248\r\n",
        "0x00070001,changed,0,0,280,word,0x0118,0x7FFF\r\n", "0x00070001,changed,0,0,280,colour_name,Red,Green\r\n",
        "0x00070001,added,0,0,300,word,,0x0042\r\n"})
    EXPECT_NE(csv.find(row), std::string::npos) << row;
  const std::string json = Compare(old_set, new_set, DocumentKind::Json).text;
  // The JSON gives both sides of a changed colour whole, not just the fields that differ. Indexes
  // count from 0 as in the CSV, while bytes and words are hexadecimal strings without a prefix.
  EXPECT_NE(
      json.find(
          "{\"index\": 280, \"change\": \"changed\", \"old\": {\"index\": 280, \"byte\": \"10\", \"red\": 192, "
          "\"green\": 64, \"blue\": 0, \"word\": \"0118\", \"name\": \"Red\"}, \"new\": {\"index\": 280, \"byte\": "
          "\"11\", \"red\": 248, \"green\": 248, \"blue\": 248, \"word\": \"7FFF\", \"name\": \"Green\"}}"),
      std::string::npos);
  EXPECT_NE(json.find("{\"index\": 300, \"change\": \"added\", \"old\": null, \"new\": {\"index\": 300, "),
            std::string::npos);
  const std::string page = Compare(old_set, new_set, DocumentKind::Html).text;
  // The page counts colours from 1, so index 280 is number 281. It lists the fields that changed
  // in words and leaves out the word itself, because the channels already tell that difference.
  EXPECT_NE(page.find("<tr><td class=\"num\">281</td><td><span class=\"mark\" aria-hidden=\"true\">~</span>changed: "
                      "byte, red, green, blue, name</td>"),
            std::string::npos);
  // The side where the colour does not exist gets a cell that says "none", so the columns for old
  // and new stay in line.
  EXPECT_NE(page.find("<tr><td class=\"num\">301</td><td><span class=\"mark\" aria-hidden=\"true\">+</span>added</td>"
                      "<td class=\"colour none\">none</td>"),
            std::string::npos);
}

// A colour added to a car says so in every form, with its values.
TEST(SetDiff, AnAddedColourIsSaidInEveryForm) {
  const std::vector<TestCar> base = ThreeCars();
  std::vector<TestCar> changed = base;
  // In 0x0C63 each channel is 3, shown as 3 * 8 = 24. The swatch stretches the same 3 to 3 * 255 /
  // 31, about 24.7, and rounds to 25, which is 0x19. That is why the page below has #191919 beside
  // the value 24.
  changed[1].colours.push_back({0, 0x0C63, 0x2B});
  const TestSet old_set = BuildSet(kNames, base), new_set = BuildSet(kNames, changed);
  EXPECT_EQ(Compare(old_set, new_set).text,
            CarLine(base[1], "  ") + ColourLine(changed[1].colours[2], "+ ") + Summary({0, 0, 1, 0, 0, 1, 0}));
  // The car is in both sets at index 1, so both indexes are filled though the row says "added":
  // the word belongs to the colour. An added colour gets a row for each field, with the old side
  // empty.
  EXPECT_EQ(Compare(old_set, new_set, DocumentKind::Csv).text,
            "identifier,change,old_index,new_index,colour_index,field,old,new\r\n"
            "0x00010002,added,1,1,2,byte,,0x2B\r\n"
            "0x00010002,added,1,1,2,red,,24\r\n"
            "0x00010002,added,1,1,2,green,,24\r\n"
            "0x00010002,added,1,1,2,blue,,24\r\n"
            "0x00010002,added,1,1,2,word,,0x0C63\r\n"
            "0x00010002,added,1,1,2,colour_name,,Red\r\n");
  EXPECT_NE(
      Compare(old_set, new_set, DocumentKind::Json)
          .text.find("\"colours\": [\n  {\"index\": 2, \"change\": \"added\", \"old\": null, \"new\": {\"index\": 2, "
                     "\"byte\": \"2B\", \"red\": 24, \"green\": 24, \"blue\": 24, \"word\": \"0C63\", \"name\": "
                     "\"Red\"}}]}"),
      std::string::npos);
  EXPECT_NE(
      Compare(old_set, new_set, DocumentKind::Html)
          .text.find("<tr><td class=\"num\">3</td><td><span class=\"mark\" aria-hidden=\"true\">+</span>added</td>"
                     "<td class=\"colour none\">none</td><td class=\"colour\"><span class=\"swatch\" "
                     "style=\"background-color: #191919\"></span><span class=\"code\">#191919 byte 2B, word 0C63, R "
                     "24 G 24 B 24</span> Red</td></tr>"),
      std::string::npos);
}

// A colour's name is its text, whichever index or table holds it.
TEST(SetDiff, ColourNamesAreComparedAsText) {
  // The rows hold the two ways an index can mislead: different indexes that lead to the same text,
  // and one index that leads to different text in the two sets. In the fourth row Red is at 0 in
  // the old table and at 1 in the new, and is not a change.
  const struct {
    const char* why;
    std::vector<std::string> old_names, new_names;
    std::uint16_t old_index, new_index;
    bool changed;
  } cases[] = {
      {"one table, one index", {"Red", "Red"}, {"Red", "Red"}, 0, 0, false},
      {"one table, two indexes of one name", {"Red", "Red"}, {"Red", "Red"}, 0, 1, false},
      {"one table, two names", {"Red", "Blue"}, {"Red", "Blue"}, 0, 1, true},
      {"two tables, one name at another index", {"Red", "Blue"}, {"Blue", "Red"}, 0, 1, false},
      {"two tables, another name at one index", {"Red", "Blue"}, {"Rose", "Blue"}, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Word and byte are the same on both sides, so a change that is counted can come from the name
    // alone.
    const TestCar old_car{0x00010001, {{c.old_index, 0x001F, 0x01}}, false, "Alpha"};
    TestCar new_car = old_car;
    new_car.colours[0].name_index = c.new_index;
    const Compared compared = Compare(BuildSet(c.old_names, {old_car}), BuildSet(c.new_names, {new_car}));
    EXPECT_EQ(compared.summary.colours_changed, c.changed ? 1 : 0) << compared.text;
  }
}

TEST(SetDiff, JsonSaysWhatEachChangeIs) {
  const std::vector<TestCar> base = ThreeCars();
  std::vector<TestCar> changed = base;
  changed[0].colours[0].word = 0x801F;  // bit 15 alone
  // The last two cars trade places while Alpha stays first: the order is now Alpha, Gamma, Beta.
  // Beta comes before Gamma in the old set, so it is the one reported as moved, from index 1 to 2.
  std::rotate(changed.begin() + 1, changed.begin() + 2, changed.end());
  const std::string json = Compare(BuildSet(kNames, base), BuildSet(kNames, changed), DocumentKind::Json).text;
  // Gamma has no entry, but Beta's "after" names it. Alpha's "after" is null because no car comes
  // before it. Its colour has equal channels on both sides, and only the words 001F and 801F show
  // the change. A moved car has an empty list of colours.
  EXPECT_EQ(json,
            "{\"old\": {\"colortext\": \"\", \"colordata\": \"\", \"carinfo\": \"\"},\n"
            "\"new\": {\"colortext\": \"\", \"colordata\": \"\", \"carinfo\": \"\"},\n"
            "\"summary\": {\"cars_added\": 0, \"cars_removed\": 0, \"cars_changed\": 1, \"cars_moved\": 1, "
            "\"colours_changed\": 1, \"colours_added\": 0, \"colours_removed\": 0},\n"
            "\"cars\": [\n"
            "{\"identifier\": \"00010001\", \"change\": \"changed\", \"old_index\": 0, \"new_index\": 0, "
            "\"occurrence\": 0, \"after\": null, \"moved\": false, "
            "\"old\": {\"index\": 0, \"identifier\": \"00010001\", \"marked\": false, \"name\": \"Alpha\"}, "
            "\"new\": {\"index\": 0, \"identifier\": \"00010001\", \"marked\": false, \"name\": \"Alpha\"}, "
            "\"colours\": [\n"
            "  {\"index\": 0, \"change\": \"changed\", "
            "\"old\": {\"index\": 0, \"byte\": \"01\", \"red\": 248, \"green\": 0, \"blue\": 0, \"word\": \"001F\", "
            "\"name\": \"Red\"}, "
            "\"new\": {\"index\": 0, \"byte\": \"01\", \"red\": 248, \"green\": 0, \"blue\": 0, \"word\": \"801F\", "
            "\"name\": \"Red\"}}]},\n"
            "{\"identifier\": \"00010002\", \"change\": \"moved\", \"old_index\": 1, \"new_index\": 2, "
            "\"occurrence\": 0, \"after\": {\"identifier\": \"00010003\", \"occurrence\": 0}, \"moved\": true, "
            "\"old\": {\"index\": 1, \"identifier\": \"00010002\", \"marked\": true, \"name\": \"Beta\"}, "
            "\"new\": {\"index\": 2, \"identifier\": \"00010002\", \"marked\": true, \"name\": \"Beta\"}, "
            "\"colours\": []}\n"
            "]}\n");
}

// The files' names as the caller gave them, UTF-8, as JSON strings.
TEST(SetDiff, JsonNamesTheFilesAsGiven) {
  const struct {
    std::string_view given, json;
  } cases[] = {
      {"sets/old.ct", "\"sets/old.ct\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\x01\x0F\x10\x1F", "\"\\u0001\\u000F\\u0010\\u001F\""},
      {"\x7F\xC2\x85", "\"\\u007F\\u0085\""},             // DEL and a C1 control
      {"two\nlines\r\t.ct", "\"two\\nlines\\r\\t.ct\""},  // as names have them
      {"\xE0\xA4\x95\xF0\x9F\x9A\x97", "\"\xE0\xA4\x95\xF0\x9F\x9A\x97\""},
      {"\xFF.ct", "\"\xEF\xBF\xBD.ct\""},
      {"\x80.ct", "\"\xEF\xBF\xBD.ct\""},  // a byte that only follows a lead
  };
  const TestSet set = BuildSet(kNames, ThreeCars());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    DiffNames names;
    names.old_set.colortext = c.given;
    // The set is compared with itself: only the names at the head of the document matter here, and
    // no cars follow.
    const std::string json = Compare(set, set, DocumentKind::Json, names).text;
    // The text is cut just before the next key, so the name must end there and a failure shows
    // this name alone.
    EXPECT_EQ(json.substr(0, json.find(", \"colordata\"")), "{\"old\": {\"colortext\": " + std::string(c.json));
  }
}

TEST(SetDiff, CsvHasARowPerDifference) {
  const std::vector<TestCar> base = ThreeCars();
  std::vector<TestCar> changed = base;
  // The word goes from 0x001F to 0x801E: red from 31 to 30, and bit 15 set. No column names that
  // bit, so it shows only in the row for the word.
  changed[0].colours[0] = {2, 0x801E, 0x07};  // everything of a colour but green and blue
  changed[1].marked = false;
  // The equals sign brings the apostrophe that guards against formulas, and the comma makes the
  // field need quotes. The apostrophe belongs to the value and so goes inside them.
  changed[1].name = "=Beta,2";
  changed[2].colours.pop_back();
  // A car without colours still gets rows for its marker and its name, so its addition cannot go
  // unsaid. Its old index is empty.
  changed.push_back({0x00040000, {}, false, "New"});
  const std::string csv = Compare(BuildSet(kNames, base), BuildSet(kNames, changed), DocumentKind::Csv).text;
  // The removed colour 0x0421 has 1 in each channel, shown as 8. Its rows give both car indexes
  // because the car itself stays, and only the new values are empty.
  EXPECT_EQ(csv,
            "identifier,change,old_index,new_index,colour_index,field,old,new\r\n"
            "0x00010001,changed,0,0,0,byte,0x01,0x07\r\n"
            "0x00010001,changed,0,0,0,red,248,240\r\n"
            "0x00010001,changed,0,0,0,word,0x001F,0x801E\r\n"
            "0x00010001,changed,0,0,0,colour_name,Red,Green\r\n"
            "0x00010002,changed,1,1,,marked,1,0\r\n"
            "0x00010002,changed,1,1,,car_name,Beta,\"'=Beta,2\"\r\n"
            "0x00010003,removed,2,2,1,byte,0x06,\r\n"
            "0x00010003,removed,2,2,1,red,8,\r\n"
            "0x00010003,removed,2,2,1,green,8,\r\n"
            "0x00010003,removed,2,2,1,blue,8,\r\n"
            "0x00010003,removed,2,2,1,word,0x0421,\r\n"
            "0x00010003,removed,2,2,1,colour_name,Red,\r\n"
            "0x00040000,added,,3,,marked,,0\r\n"
            "0x00040000,added,,3,,car_name,,New\r\n");
}

// Each change said in words and marks, beside the colours' values.
TEST(SetDiff, PageSaysEachChangeInWords) {
  const std::vector<TestCar> base = ThreeCars();
  std::vector<TestCar> changed = base;
  changed[0].colours[0] = {2, 0x801E, 0x07};  // byte, red and name
  changed[1].colours[0].word = 0x0400;        // green and blue
  changed[1].marked = false;
  changed[2].colours[0].word = 0xFFFF;  // bit 15 alone
  const std::string page = Compare(BuildSet(kNames, base), BuildSet(kNames, changed), DocumentKind::Html).text;
  // Places of cars count from 1 in these sentences. The swatch for red 30 is F7, from 30 * 255 /
  // 31 = 246.8 rounded to 247, while the value beside it is 30 * 8 = 240. A lost marker is told in
  // a sentence, and bit 15 is named since the colours on both sides look alike.
  const char* const says[] = {
      "<h2><span class=\"mark\" aria-hidden=\"true\">~</span><span class=\"id\">0001 0001</span>Alpha</h2>\n"
      "<p class=\"what\">Changed, car 1 of the old set and 1 of the new.</p>\n",
      "<tr><td class=\"num\">1</td><td><span class=\"mark\" aria-hidden=\"true\">~</span>changed: byte, red, "
      "name</td><td class=\"colour\"><span class=\"swatch\" style=\"background-color: #FF0000\"></span><span "
      "class=\"code\">#FF0000 byte 01, word 001F, R 248 G 0 B 0</span> Red</td><td class=\"colour\"><span "
      "class=\"swatch\" style=\"background-color: #F70000\"></span><span class=\"code\">#F70000 byte 07, word "
      "801E, R 240 G 0 B 0</span> Green</td></tr>\n",
      "<span class=\"id\">0001 0002</span>Beta</h2>\n<p class=\"what\">Changed, car 2 of the old set and 2 of the "
      "new. The marker [R] is gone.</p>\n",
      "~</span>changed: green, blue</td>",
      "~</span>changed: bit 15</td>",
  };
  for (const char* said : says) EXPECT_NE(page.find(said), std::string::npos) << said;

  // Added, removed and moved cars: what the page says of each, and no more.
  const TestCar extra{0x00020000, {}, true, "Extra"};
  // Beta and Alpha have swapped, Gamma is gone and Extra is new. Of the two that swapped, Alpha
  // came first in the old set and is the one reported as moved.
  const std::string moves =
      Compare(BuildSet(kNames, base), BuildSet(kNames, {base[1], base[0], extra}), DocumentKind::Html).text;
  // Each text runs to the end of its paragraph, so a sentence added after it would fail the
  // search.
  const char* const moves_say[] = {
      "</span>Alpha</h2>\n<p class=\"what\">Moved: the same in both, in another place, car 1 of the old set and 2 "
      "of the new.</p>\n",
      "</span>[R] Extra</h2>\n<p class=\"what\">Added: only in the new set.</p>\n",
      "</span>Gamma</h2>\n<p class=\"what\">Removed: only in the old set.</p>\n",
  };
  for (const char* said : moves_say) EXPECT_NE(moves.find(said), std::string::npos) << said;
}

// Each channel through all its 32 values in the swatches, stretched to 0 to
// 255, and in the values beside them.
TEST(SetDiff, PageShowsEveryComponentInEveryChannel) {
  TestCar car{0x00010001, {}, false, "Alpha"};
  for (unsigned channel = 0; channel < 3; ++channel)
    for (unsigned value = 0; value < 32; ++value)
      car.colours.push_back({0, static_cast<std::uint16_t>(value << (5 * channel)), 0});
  const std::string page = Compare(BuildSet(kNames, {}), BuildSet(kNames, {car}), DocumentKind::Html).text;
  // Each search starts where the last match was found, so the cells must also come in the order of
  // the colours. Neighbouring cells always differ, so a match cannot be found twice in a row.
  std::size_t at = 0;
  for (std::size_t j = 0; j < car.colours.size(); ++j) {
    // This undoes the two loops above: colour 40 is value 8 of channel 1, green.
    const unsigned value = static_cast<unsigned>(j % 32), channel = static_cast<unsigned>(j / 32);
    // Stretching makes the full value 31 come out as 255, where times 8 stops at 248. Value 16
    // gives 131.6, rounded to 132, beside a printed 128.
    const long stretched = std::lround(value * 255.0 / 31.0);
    char cell[200];
    std::snprintf(cell, sizeof cell,
                  "style=\"background-color: #%02lX%02lX%02lX\"></span><span class=\"code\">#%02lX%02lX%02lX byte 00, "
                  "word %04X, R %u G %u B %u</span> Red</td>",
                  channel == 0 ? stretched : 0, channel == 1 ? stretched : 0, channel == 2 ? stretched : 0,
                  channel == 0 ? stretched : 0, channel == 1 ? stretched : 0, channel == 2 ? stretched : 0,
                  car.colours[j].word, channel == 0 ? value * 8 : 0, channel == 1 ? value * 8 : 0,
                  channel == 2 ? value * 8 : 0);
    SCOPED_TRACE(cell);
    at = page.find(cell, at);
    // The test must stop at a missing cell: the next search would start from npos and fail too,
    // hiding which cell was the first.
    ASSERT_NE(at, std::string::npos);
  }
}

TEST(SetDiff, AnInconsistentSetIsNamed) {
  TestSet broken = BuildSet(kNames, ThreeCars());
  // The second car's record starts at 8 + 8 * 1 = 16, and the field patched is 4 bytes into it, at
  // 20.
  testing::PutU16(broken.carinfo, 8 + 8 * 1 + 4, 0xFFF0);  // car 2's colour block
  const TestSet fine = BuildSet(kNames, ThreeCars());
  for (const bool old_broken : {true, false}) {
    SCOPED_TRACE(old_broken ? "old" : "new");
    // One side is broken and the other sound in each round, so a comparison that always blamed the
    // same set would fail one of the two.
    const testing::TestImages a(old_broken ? broken : fine), b(old_broken ? fine : broken);
    const auto compared = SetDiff::Compare(a.set(), b.set());
    // `get_if` gives null when the comparison succeeded, so the check below must stop the test
    // before the pointer is used.
    const auto* failed = std::get_if<SetInconsistency>(&compared);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->old_set, old_broken);
    // The failure carries the side it was found on, and the message is made from it. Cars are
    // counted from 1 there: index 1 is car 2 of 3.
    EXPECT_EQ(SetFailure(failed->inconsistency, failed->old_set).message,
              std::string("The carinfo file of the ") + (old_broken ? "old" : "new") +
                  " set is inconsistent at car 2 of 3: the car's colour block lies outside the file. Nothing was "
                  "written.");
  }
}

TEST(SetDiff, NamesThatNeedEscapingInEveryForm) {
  // The first name holds each of the five characters that HTML escapes, and its quote also needs
  // escaping in JSON and CSV. The second has a comma, which matters to CSV alone.
  const std::vector<std::string> names = {"<b>\"&'", "a,b"};
  const std::vector<TestCar> old_cars = {{1, {{0, 0, 0}}, false, "<x> & \"y\""}};
  std::vector<TestCar> new_cars = old_cars;
  new_cars[0].colours[0].name_index = 1;
  // The new name is a control character and the byte 0x80, which is the euro sign in Windows-1252,
  // the encoding these names are read in.
  new_cars[0].name = "\x01\x80";
  const TestSet old_set = BuildSet(names, old_cars), new_set = BuildSet(names, new_cars);
  const std::string page = Compare(old_set, new_set, DocumentKind::Html).text;
  // The whole page is searched, so its own markup must not use these tags either, or the check
  // could not tell a name from the page.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<x>"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;&quot;&amp;&#39;"), std::string::npos);
  EXPECT_NE(page.find("The name was &lt;x&gt; &amp; &quot;y&quot;."), std::string::npos);
  EXPECT_NE(page.find("\xEF\xBF\xBD\xE2\x82\xAC"), std::string::npos);  // a control shown as U+FFFD, then the euro
  const std::string json = Compare(old_set, new_set, DocumentKind::Json).text;
  EXPECT_NE(json.find("\"name\": \"\\u0001\xE2\x82\xAC\""), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"<b>\\\"&'\""), std::string::npos);
  const std::string csv = Compare(old_set, new_set, DocumentKind::Csv).text;
  // A quote inside a field is doubled and the field put in quotes; the angle brackets, ampersand
  // and apostrophe stay as they are. The old name comes first.
  EXPECT_NE(csv.find(",colour_name,\"<b>\"\"&'\",\"a,b\"\r\n"), std::string::npos);
}

}  // namespace
}  // namespace carcolor
