// The page, the CSV table and the JSON document of sets built in memory,
// against the text they must hold: numbers of every width, every component,
// every byte of a name, every escape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/image.h"
#include "in_memory_report.h"
#include "set_builder.h"
#include "test_files.h"

namespace carcolor {
namespace {

using testing::BuildSet;
using testing::TestCar;
using testing::TestColour;
using testing::TestSet;

std::string Document(const TestSet& set, DocumentKind kind, const InputNames& names = {}) {
  const testing::TestImages images(set);
  testing::StringSink sink;
  const DocumentEnd end = WriteDocument(images.set(), kind, sink, names);
  EXPECT_TRUE(end.written);
  EXPECT_FALSE(end.walk.inconsistency);
  return sink.Text();
}

const std::string kCsvHeader =
    "car_index,identifier,marked,car_name,colour_index,byte,red,green,blue,word,colour_name\r\n";

// A CSV row as the manual page defines its fields.
std::string CsvRow(std::size_t car, std::uint32_t id, bool marked, const std::string& car_name, std::size_t colour,
                   const TestColour& c, const std::string& colour_name) {
  char fields[128];
  std::snprintf(fields, sizeof fields, "%zu,0x%08X,%d,", car, id, marked ? 1 : 0);
  char rest[128];
  std::snprintf(rest, sizeof rest, ",%zu,0x%02X,%u,%u,%u,0x%04X,", colour, c.byte, (c.word & 31u) * 8,
                ((c.word >> 5) & 31u) * 8, ((c.word >> 10) & 31u) * 8, c.word);
  return fields + car_name + rest + colour_name + "\r\n";
}

// A JSON colour as the manual page defines its members.
std::string JsonColour(std::size_t index, const TestColour& c, const std::string& name) {
  char text[256];
  std::snprintf(text, sizeof text,
                "{\"index\": %zu, \"byte\": \"%02X\", \"red\": %u, \"green\": %u, \"blue\": %u, \"word\": \"%04X\", "
                "\"name\": ",
                index, c.byte, (c.word & 31u) * 8, ((c.word >> 5) & 31u) * 8, ((c.word >> 10) & 31u) * 8, c.word);
  return text + name + "}";
}

TEST(Csv, NamesAreGuardedAndQuotedWhereTheyMustBe) {
  struct Case {
    std::string name, field;
  } const cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"=1+1", "'=1+1"},
      {"+49", "'+49"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\ttab", "'\ttab"},
      {"\rreturn", "\"'\rreturn\""},
      {"a=b", "a=b"},  // only what begins a field runs as a formula
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"new\nline", "\"new\nline\""},
      {"=a,b", "\"'=a,b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const TestColour colour{0, 0x0421, 0x3C};
    const std::string csv = Document(BuildSet({c.name}, {{0x00010002, {colour}, true, c.name}}), DocumentKind::Csv);
    EXPECT_EQ(csv, kCsvHeader + CsvRow(0, 0x00010002, true, c.field, 0, colour, c.field));
  }
}

TEST(Csv, ACarWithoutColoursKeepsOneRowWithItsColourFieldsEmpty) {
  const std::string csv = Document(
      BuildSet({"Red"}, {{7, {}, true, "Bare"}, {8, {{0, 0x001F, 1}}, false, "Red car"}, {9, {}, false, "a,b"}}),
      DocumentKind::Csv);
  EXPECT_EQ(csv, kCsvHeader + "0,0x00000007,1,Bare,,,,,,,\r\n" +
                     CsvRow(1, 8, false, "Red car", 0, {0, 0x001F, 1}, "Red") + "2,0x00000009,0,\"a,b\",,,,,,,\r\n");
}

// Twenty-five cars, the last of 105 colours: indices of one, two and three
// digits, in every document.
TEST(Documents, NumbersOfEveryWidth) {
  std::vector<TestCar> cars;
  for (std::uint32_t i = 0; i < 25; ++i)
    cars.push_back({0x00A00000 + i, {{0, static_cast<std::uint16_t>(i), 0}}, false, "c"});
  for (std::uint16_t j = 1; j < 105; ++j) cars.back().colours.push_back({0, j, static_cast<std::uint8_t>(j)});
  const TestSet set = BuildSet({"n"}, cars);

  const std::string csv = Document(set, DocumentKind::Csv);
  std::string expected_csv = kCsvHeader;
  for (std::size_t i = 0; i < cars.size(); ++i)
    for (std::size_t j = 0; j < cars[i].colours.size(); ++j)
      expected_csv += CsvRow(i, cars[i].id, false, "c", j, cars[i].colours[j], "n");
  EXPECT_TRUE(testing::SameBytes(csv, expected_csv));

  const std::string json = Document(set, DocumentKind::Json);
  std::string expected_json = "[";
  for (std::size_t i = 0; i < cars.size(); ++i) {
    char head[128];
    std::snprintf(head, sizeof head, "%s\n{\"index\": %zu, \"identifier\": \"%08X\", \"marked\": false, ",
                  i == 0 ? "" : ",", i, cars[i].id);
    expected_json += std::string(head) + "\"name\": \"c\", \"colours\": [";
    for (std::size_t j = 0; j < cars[i].colours.size(); ++j)
      expected_json += std::string(j == 0 ? "" : ",") + "\n  " + JsonColour(j, cars[i].colours[j], "\"n\"");
    expected_json += "]}";
  }
  expected_json += "\n]\n";
  EXPECT_TRUE(testing::SameBytes(json, expected_json));

  const std::string page = Document(set, DocumentKind::Html);
  EXPECT_NE(page.find("<p class=\"counts\">25 cars, 129 colours."), std::string::npos);
  EXPECT_NE(page.find("<footer>25 cars, 129 colours.</footer>"), std::string::npos);
  for (const int car : {1, 9, 10, 25}) {
    SCOPED_TRACE(car);
    EXPECT_NE(page.find("<table id=\"car-" + std::to_string(car) + "\">"), std::string::npos);
    EXPECT_NE(page.find("<li><a href=\"#car-" + std::to_string(car) + "\">"), std::string::npos);
  }
  EXPECT_EQ(page.find("id=\"car-0\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"car-26\""), std::string::npos);
}

TEST(Html, AnIndexOfTheCarsFromThirteenOn) {
  for (const std::uint32_t count : {12u, 13u}) {
    SCOPED_TRACE(count);
    std::vector<TestCar> cars;
    for (std::uint32_t i = 0; i < count; ++i)
      cars.push_back({0x00120000 + i * 0x11, {}, i == 3, "Car <" + std::to_string(i) + ">"});
    const std::string page = Document(BuildSet({}, cars), DocumentKind::Html);
    const std::size_t nav = page.find("<nav class=\"index\">\n<h2>Cars</h2>\n<ol>\n");
    if (count == 12) {
      EXPECT_EQ(nav, std::string::npos);
      EXPECT_EQ(page.find("href=\"#car-"), std::string::npos);
      continue;
    }
    ASSERT_NE(nav, std::string::npos);
    std::string entries;
    for (std::uint32_t i = 0; i < count; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "%04X %04X", cars[i].id >> 16, cars[i].id & 0xFFFF);
      entries += "<li><a href=\"#car-" + std::to_string(i + 1) + "\"><span class=\"id\">" + id + "</span>" +
                 (i == 3 ? " <span class=\"marker\">[R]</span>" : " ") + "Car &lt;" + std::to_string(i) +
                 "&gt;</a></li>\n";
    }
    const std::size_t first = nav + std::string_view("<nav class=\"index\">\n<h2>Cars</h2>\n<ol>\n").size();
    EXPECT_EQ(page.substr(first, entries.size() + 13), entries + "</ol>\n</nav>\n");
    EXPECT_NE(page.find("<table id=\"car-13\">\n<caption><span class=\"id\">0012 00CC</span>Car &lt;12&gt;</caption>"),
              std::string::npos);
  }
}

// Each channel through all its 32 values, the others at 0: the text's and
// the tables' component times 8, the swatch's stretched to 0 to 255.
TEST(Documents, EveryComponentInEveryChannel) {
  std::vector<TestColour> colours;
  for (unsigned channel = 0; channel < 3; ++channel)
    for (unsigned value = 0; value < 32; ++value)
      colours.push_back({0, static_cast<std::uint16_t>(value << (5 * channel)), static_cast<std::uint8_t>(value)});
  const TestSet set = BuildSet({"x"}, {{1, colours, false, "car"}});

  std::string expected_csv = kCsvHeader, expected_json_colours;
  for (std::size_t j = 0; j < colours.size(); ++j) {
    expected_csv += CsvRow(0, 1, false, "car", j, colours[j], "x");
    expected_json_colours += std::string(j == 0 ? "" : ",") + "\n  " + JsonColour(j, colours[j], "\"x\"");
  }
  EXPECT_TRUE(testing::SameBytes(Document(set, DocumentKind::Csv), expected_csv));
  EXPECT_NE(Document(set, DocumentKind::Json).find(expected_json_colours), std::string::npos);

  const std::string page = Document(set, DocumentKind::Html);
  std::size_t at = 0;
  for (std::size_t j = 0; j < colours.size(); ++j) {
    const unsigned value = static_cast<unsigned>(j % 32), channel = static_cast<unsigned>(j / 32);
    const long stretched = std::lround(value * 255.0 / 31.0);
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%02lX%02lX%02lX", channel == 0 ? stretched : 0, channel == 1 ? stretched : 0,
                  channel == 2 ? stretched : 0);
    char cells[160];
    std::snprintf(cells, sizeof cells, "<td class=\"num\">%u</td><td class=\"num\">%u</td><td class=\"num\">%u</td>",
                  channel == 0 ? value * 8 : 0, channel == 1 ? value * 8 : 0, channel == 2 ? value * 8 : 0);
    SCOPED_TRACE(rgb);
    at = page.find(
        std::string("style=\"background-color: ") + rgb + "\"></span><span class=\"code\">" + rgb + "</span>", at);
    ASSERT_NE(at, std::string::npos);
    // Its components in the same row.
    EXPECT_LT(page.find(cells, at), page.find("</tr>", at));
  }
}

TEST(Json, EscapesQuotesBackslashesAndEveryControl) {
  std::string name = "q\"b\\";
  for (int byte = 1; byte < 0x20; ++byte) name.push_back(static_cast<char>(byte));
  name.push_back('\x7f');
  name.push_back('\x81');  // left undefined by the code page, a C1 control
  std::string escaped = "\"q\\\"b\\\\";
  for (int byte = 1; byte < 0x20; ++byte) {
    switch (byte) {
      case '\b': escaped += "\\b"; break;
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\f': escaped += "\\f"; break;
      case '\r': escaped += "\\r"; break;
      default: {
        char code[8];
        std::snprintf(code, sizeof code, "\\u%04X", byte);
        escaped += code;
      }
    }
  }
  escaped += "\\u007F\\u0081\"";
  const TestColour colour{0, 0, 0};
  EXPECT_EQ(Document(BuildSet({name}, {{1, {colour}, false, name}}), DocumentKind::Json),
            "[\n{\"index\": 0, \"identifier\": \"00000001\", \"marked\": false, \"name\": " + escaped +
                ", \"colours\": [\n  " + JsonColour(0, colour, escaped) + "]}\n]\n");
}

// What Windows-1252 makes of 0x80 to 0x9F; 0xA0 to 0xFF are U+00A0 to
// U+00FF. The five bytes it leaves undefined are the C1 controls of their
// value, as browsers take them.
constexpr char32_t kCodePage80To9F[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Utf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

TEST(Csv, EveryHighByteDecodedAsTheCodePageHasIt) {
  std::string name, decoded;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    name.push_back(static_cast<char>(byte));
    decoded += Utf8(byte < 0xA0 ? kCodePage80To9F[byte - 0x80] : char32_t{byte});
  }
  const TestColour colour{0, 0, 0};
  EXPECT_EQ(Document(BuildSet({name}, {{1, {colour}, false, name}}), DocumentKind::Csv),
            kCsvHeader + CsvRow(0, 1, false, decoded, 0, colour, decoded));
}

TEST(Html, FileNamesInEveryWidthOfUtf8AndWhatIsNotUtf8) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string name, shown;
  } const cases[] = {
      {"\xE0\xA4\xA6\xE0\xA5\x87\xE0\xA4\xB5.ct", "\xE0\xA4\xA6\xE0\xA5\x87\xE0\xA4\xB5.ct"},  // Devanagari
      {"\xF0\x9F\x9A\x97.ct", "\xF0\x9F\x9A\x97.ct"},                                          // an emoji
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},                                                        // U+FFFF
      {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},                                                // U+10000
      {"a\xC0\xAF", "a" + replacement + replacement},                                          // an overlong slash
      {"\xE0\x80\xAF", replacement + replacement + replacement},                    // overlong in three bytes
      {"\xED\xA0\x80z", replacement + replacement + replacement + "z"},             // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // past U+10FFFF
      {"\xF5\x80\x80\x80", replacement + replacement + replacement + replacement},  // no lead of four
      {"\xC2\xA9 \xC3\x80\xDF\xBF", "\xC2\xA9 \xC3\x80\xDF\xBF"},  // two bytes: the first, one with 80, the last
      {"\xC1\xBF", replacement + replacement},                     // overlong in two bytes
      {"\xE0\xA4", replacement},                                   // cut short
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;"},
      {"tab\there", "tab" + replacement + "here"},
      {"c1\xC2\x85\xC2\x9B\xC2\x9F.ct", "c1" + replacement + replacement + replacement + ".ct"},  // C1 controls
      {"\x9B[2J.ct", replacement + "[2J.ct"},  // the one byte some terminals take for a C1 control
      {"\xC2\xA0", "\xC2\xA0"},                // the first character past the C1 controls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string page = Document(BuildSet({}, {}), DocumentKind::Html, {c.name, "", ""});
    EXPECT_NE(page.find("<p class=\"sources\">From <span class=\"file\">" + c.shown + "</span> (colour names).</p>"),
              std::string::npos);
  }
}

TEST(Documents, AllColourNamesTheIndexReaches) {
  // A name table of all 65,536 entries, which is longer than its 16-bit
  // offsets reach: every name lies in the table itself. Entry 3 is the bytes
  // "L" and a zero, where entry 65,535 points; the others point at the first
  // entry's zeros, an empty name.
  TestSet set = BuildSet({}, {{1, {{65'535, 0x001F, 1}, {0, 0, 2}, {3, 0, 3}}, false, "car"}});
  set.colortext.assign(2 * 65'536, 0);
  testing::PutU16(set.colortext, 2 * 3, 'L');
  testing::PutU16(set.colortext, 2 * 65'535, 6);
  EXPECT_EQ(Document(set, DocumentKind::Text),
            "0000 0001    car\r\n               01 (R:248 G:000 B:000) L\r\n"
            "               02 (R:000 G:000 B:000) \r\n"
            "               03 (R:000 G:000 B:000) \r\n");
}

// Fails its write `fail_at` and every one after.
class FailingSink final : public OutputSink {
 public:
  explicit FailingSink(std::size_t fail_at) : fail_at_(fail_at) {}
  bool Write(std::string_view) override { return ++writes_ <= fail_at_; }

 private:
  std::size_t fail_at_, writes_ = 0;
};

TEST(Documents, AWriteThatFailsWithinARunOfColoursStopsThere) {
  // A car of 256 colours and more: a whole run, and one past it.
  std::vector<TestColour> colours;
  for (std::uint16_t j = 0; j < 300; ++j) colours.push_back({static_cast<std::uint16_t>(j % 3), j, 0});
  const testing::TestImages images(BuildSet({"a", "b", "c"}, {{1, colours, false, "car"}}));
  for (const DocumentKind kind : {DocumentKind::Text, DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json}) {
    for (const std::size_t fail_at : {std::size_t{1}, std::size_t{200}, std::size_t{257}, std::size_t{290}}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(kind) << " failing at " << fail_at);
      FailingSink sink(fail_at);
      const DocumentEnd end = WriteDocument(images.set(), kind, sink);
      EXPECT_FALSE(end.written);
      EXPECT_TRUE(end.walk.stopped);
      EXPECT_EQ(end.walk.cars_visited, 0);
    }
  }
}

// Past the run of 256 colours the documents read in, every colour in its
// place: the CSV and the JSON of a car of 300, whole, as the manual page
// defines their fields.
TEST(Documents, ACarOfThreeHundredColoursInTheCsvAndTheJson) {
  std::vector<TestColour> colours;
  for (std::uint16_t j = 0; j < 300; ++j)
    colours.push_back(
        {static_cast<std::uint16_t>(j % 3), static_cast<std::uint16_t>(j * 109), static_cast<std::uint8_t>(j)});
  const std::vector<std::string> names = {"a", "b", "c"};
  const TestSet set = BuildSet(names, {{0x00090009, colours, true, "car"}});
  std::string csv = kCsvHeader,
              json =
                  "[\n{\"index\": 0, \"identifier\": \"00090009\", \"marked\": true, \"name\": \"car\", "
                  "\"colours\": [";
  for (std::size_t j = 0; j < colours.size(); ++j) {
    csv += CsvRow(0, 0x00090009, true, "car", j, colours[j], names[j % 3]);
    json += (j == 0 ? "\n  " : ",\n  ") + JsonColour(j, colours[j], "\"" + names[j % 3] + "\"");
  }
  json += "]}\n]\n";
  EXPECT_TRUE(testing::SameBytes(Document(set, DocumentKind::Csv), csv));
  EXPECT_TRUE(testing::SameBytes(Document(set, DocumentKind::Json), json));
}

// Names of lengths around the room the documents' buffer has, each of them
// in every document, taken as the window takes them (a piece at a time) and
// as the tools do (in batches): the same bytes either way, and nothing
// written past the buffer, which the sanitizer's build would see.
TEST(Documents, NamesAroundTheBuffersRoomInEveryDocument) {
  constexpr std::size_t kBatch = std::size_t{256} << 10;
  std::vector<std::size_t> lengths;
  // The longest colour name whose form is kept, the room of a buffer for
  // pieces one at a time and of one for batches; around each, a padded move
  // of 32 bytes either way and the slack of 64.
  for (const std::size_t room : {std::size_t{4096}, std::size_t{4096 + 16384}, kBatch + 16384})
    for (const std::size_t off : {0, 1, 32, 33, 64})
      for (const int sign : {-1, 1})
        if (off > 0 || sign > 0) lengths.push_back(room + static_cast<std::size_t>(sign) * off);
  for (const DocumentKind kind : {DocumentKind::Text, DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json}) {
    for (const std::size_t length : lengths) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(kind) << ", a name of " << length << " bytes");
      // The car's name and a colour's, after a car of many colours (the long
      // names come last in their files, where 16-bit offsets still reach
      // them).
      std::vector<TestColour> filler;
      for (std::uint16_t j = 0; j < 500; ++j) filler.push_back({0, j, 0});
      const TestSet set = BuildSet(
          {"b", std::string(length, '"')},
          {{1, filler, false, "filler"}, {2, {{1, 3, 4}, {0, 5, 6}, {1, 7, 8}}, true, std::string(length, '<')}});
      const testing::TestImages images(set);
      testing::StringSink each, batched(kBatch);
      const DocumentEnd end = WriteDocument(images.set(), kind, each);
      EXPECT_FALSE(end.walk.inconsistency);
      EXPECT_EQ(end.walk.cars_visited, 2);
      WriteDocument(images.set(), kind, batched);
      ASSERT_TRUE(testing::SameBytes(batched.Text(), each.Text()));
    }
  }
}

// A CSV car whose own fields, repeated in every row, take more than the room
// a batch leaves: each row still whole, kept past the batch's end for the
// next.
TEST(Csv, ACarWhoseFieldsPassTheRoomLeftByABatch) {
  constexpr std::size_t kBatch = std::size_t{256} << 10;
  for (const std::size_t length : {std::size_t{16000}, std::size_t{16384}, std::size_t{17000}, std::size_t{70000}}) {
    SCOPED_TRACE(length);
    std::vector<TestColour> colours;
    for (std::uint16_t j = 0; j < 40; ++j) colours.push_back({0, j, 0});
    const TestSet set = BuildSet({"a"}, {{1, colours, false, std::string(length, 'n')}});
    const testing::TestImages images(set);
    testing::StringSink each, batched(kBatch);
    WriteDocument(images.set(), DocumentKind::Csv, each);
    WriteDocument(images.set(), DocumentKind::Csv, batched);
    EXPECT_TRUE(testing::SameBytes(batched.Text(), each.Text()));
    EXPECT_EQ(each.writes.size(), 40u);  // a row per colour, the header with the first
    for (std::size_t w = 0; w + 1 < batched.writes.size(); ++w) EXPECT_EQ(batched.writes[w].size() % kBatch, 0u);
  }
}

TEST(Image, AssignedOverAnotherItHoldsItsBytesAndSize) {
  std::optional<Image> first = Image::Copy(std::vector<std::uint8_t>{'C', 'A', 'R', 0, 9});
  std::optional<Image> second = Image::Copy(std::vector<std::uint8_t>{1, 2});
  ASSERT_TRUE(first && second);
  *second = std::move(*first);  // as a reload replaces an image
  EXPECT_EQ(second->file_size(), 5);
  const ByteReader reader = second->view().reader();
  EXPECT_EQ(reader.size(), 6);
  EXPECT_EQ(reader.U8(4), 9);
  EXPECT_EQ(reader.U8(5), 0);
  EXPECT_EQ(first->file_size(), 0);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(first->view().reader().size(), 1);
}

}  // namespace
}  // namespace carcolor
