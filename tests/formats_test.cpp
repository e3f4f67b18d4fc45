// carcolor-report --format html, csv and json, run as a process; the page is
// read back as XML and the JSON with Qt's parser.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <filesystem>
#include <map>
#include <vector>

#include "broken_sets.h"
#include "process.h"
#include "set_builder.h"
#include "test_files.h"
#include "tool.h"

namespace carcolor {
namespace {

using testing::kTool;
using testing::ReadFile;
using testing::RunProcess;
using testing::SampleInputs;
using testing::SourcePath;
using testing::TempDir;

// Puts the options before the input files; callers check the exit code and both output streams
// themselves.
testing::ProcessResult RunTool(const std::string& format, const std::vector<std::string>& inputs,
                               std::vector<std::string> options = {}) {
  std::vector<std::string> argv = {kTool, "--format", format};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), inputs.begin(), inputs.end());
  return RunProcess(argv);
}

// A failed check here does not end the test, since the function returns a value. Text that does
// not parse, or is no array, comes back as an empty array, so callers check the size before they
// index.
QJsonArray ParseJson(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_TRUE(document.isArray());
  return document.array();
}

// What a page shows, read back as XML: each car's caption text, each colour
// row's cells, each swatch's colour, the footer and any stop notice.
struct Page {
  std::vector<std::string> captions;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> swatches;
  std::string footer, stopped, counts, sources;
  std::vector<std::string> index;  // where the index's links lead
};

// Walks the page once and keeps a pointer to the string that text now belongs to. A start tag
// picks the string, character data is added to it, an end tag lets go of it; text outside the
// chosen elements is dropped.
Page ParsePage(const std::string& html) {
  Page page;
  QXmlStreamReader xml(QByteArray::fromStdString(html));
  std::string* text = nullptr;  // the element whose text is being gathered
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString name = xml.name().toString();
      const QString css_class = xml.attributes().value("class").toString();
      // The pointer goes into a vector that grows, so it holds only until the next emplace_back;
      // by then the closing tag has cleared it.
      if (name == "caption") text = &page.captions.emplace_back();
      // Rows count from the first caption on. The td branch below adds to the last row, so it
      // relies on a row having been started: no cell may come before the first caption.
      if (name == "tr" && !page.captions.empty()) page.rows.emplace_back();
      if (name == "td") text = &page.rows.back().emplace_back();
      if (css_class == "swatch") page.swatches.push_back(xml.attributes().value("style").toString().toStdString());
      if (name == "footer") text = &page.footer;
      if (css_class == "stopped") text = &page.stopped;
      if (css_class == "counts") text = &page.counts;
      if (css_class == "sources") text = &page.sources;
      if (name == "a") page.index.push_back(xml.attributes().value("href").toString().toStdString());
    } else if (xml.isCharacters() && text != nullptr) {
      *text += xml.text().toString().toStdString();
    } else if (xml.isEndElement()) {
      const QString name = xml.name().toString();
      // Only these end tags stop the gathering. Those of elements nested in a caption do not, so
      // the texts join without a gap, as in "0002 0010[R]Coupe".
      if (name == "caption" || name == "td" || name == "footer" || name == "p") text = nullptr;
    }
  }
  // The loop also ends at the first error, as atEnd is then true; without this check a page that
  // is not well-formed would pass as a short one.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
  // Header rows hold no cells.
  std::erase_if(page.rows, [](const std::vector<std::string>& row) { return row.empty(); });
  return page;
}

TEST(Formats, SampleSetInEachFormat) {
  for (const std::string format : {"html", "csv", "json"}) {
    SCOPED_TRACE(format);
    const std::string expected = ReadFile(SourcePath("tests/data/sample-colors." + format));
    const auto result = RunTool(format, SampleInputs());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected);
  }
  EXPECT_EQ(RunTool("text", SampleInputs()).out, ReadFile(SourcePath("examples/sample-colors.txt")));

  const Page page = ParsePage(RunTool("html", SampleInputs()).out);
  EXPECT_EQ(page.captions, (std::vector<std::string>{"0002 0010[R]Coupe", "0002 0011Van"}));
  ASSERT_EQ(page.rows.size(), 3u);
  // The red in 0x001F is its low five bits, 31. The component column shows 31 * 8 = 248, while the
  // colour in the first cell is stretched to the full 255, FF.
  EXPECT_EQ(page.rows[0], (std::vector<std::string>{"#FF0000", "05", "001F", "248", "0", "0", "Red"}));
  EXPECT_EQ(page.counts, "2 cars, 3 colours.");
  EXPECT_EQ(page.sources,
            "From sample.cclatain (colour names), sample.carcolor (cars) and sample.carinfo (car details).");
  EXPECT_TRUE(page.index.empty());  // two cars need no index
  EXPECT_EQ(page.footer, "2 cars, 3 colours.");

  const QJsonArray cars = ParseJson(RunTool("json", SampleInputs()).out);
  ASSERT_EQ(cars.size(), 2);
  EXPECT_EQ(cars[0].toObject()["identifier"].toString(), "00020010");
  EXPECT_EQ(cars[0].toObject()["marked"].toBool(), true);
  // C101 has its top bit set and must come out with it, though the bit is no part of the colour.
  EXPECT_EQ(cars[1].toObject()["colours"].toArray()[0].toObject()["word"].toString(), "C101");
}

// File names are the system's UTF-8; names inside the files are Windows-1252.
TEST(Formats, PageNamesTheInputFilesAsTheSystemDoes) {
  TempDir dir;
  // The literal is split before "fer" because f and e are hex digits and would be taken into the
  // escape \xe4.
  const testing::TestSet set = testing::BuildSet({"Gr\xfcn"}, {{1,
                                                                {{0, 0, 0}},
                                                                false,
                                                                "K\xe4"
                                                                "fer"}});
  // Three kinds of name: UTF-8 beyond ASCII, markup characters, and bytes that are not UTF-8. In
  // the last, \xff, the cut-off sequence \xe2\x82 and the tab each become one U+FFFD, which gives
  // the three in the expected line.
  const std::vector<std::string> inputs = {dir / "Farben-\xc3\xa4\xe2\x82\xac.ct", dir / "Wagen <\xc3\xb6>.cd",
                                           dir / "Daten-\xff\xe2\x82\tx.ci"};
  testing::WriteFile(inputs[0], set.colortext);
  testing::WriteFile(inputs[1], set.colordata);
  testing::WriteFile(inputs[2], set.carinfo);
  const auto result = RunTool("html", inputs);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Page page = ParsePage(result.out);
  // Bytes that are not UTF-8 and control characters show as U+FFFD.
  EXPECT_EQ(page.sources,
            "From Farben-\xc3\xa4\xe2\x82\xac.ct (colour names), Wagen <\xc3\xb6>.cd (cars) and "
            "Daten-\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx.ci (car details).");
  // The car is not marked, so the name follows the identifier directly. The file's byte E4 has
  // become C3 A4, its UTF-8 form.
  EXPECT_EQ(page.captions, std::vector<std::string>{"0000 0001K\xc3\xa4"
                                                    "fer"});
  EXPECT_EQ(page.rows.at(0).back(), "Gr\xc3\xbcn");
}

TEST(Formats, SwatchesStretchEachComponentToTheFullRange) {
  // Words with red, green and blue 0/1/16/30/31 in turn.
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {0x0000, "#000000"}, {0x7FFF, "#FFFFFF"}, {0x001F, "#FF0000"}, {0x03E0, "#00FF00"}, {0x7C00, "#0000FF"},
      {0x0001, "#080000"}, {0x0010, "#840000"}, {0x001E, "#F70000"}, {0xC210, "#848484"},
  };
  std::vector<testing::TestColour> colours;
  for (const auto& [word, rgb] : cases) colours.push_back({0, word, 0});
  TempDir dir;
  const auto inputs = testing::WriteSet(dir, testing::BuildSet({"c"}, {{1, colours, false, "car"}}));
  const Page page = ParsePage(RunTool("html", inputs).out);
  ASSERT_EQ(page.swatches.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(page.swatches[i], "background-color: " + cases[i].second) << i;
    EXPECT_EQ(page.rows[i][0], cases[i].second);
  }
}

// Names that need escaping or decoding, as raw bytes.
const std::vector<std::string> kHostileNames = {
    "<b>Fish & \"Chips\"</b>",        // markup and quotes
    "a,b",                            // a comma
    "say \"hi\"",                     // quotes
    "two\r\nlines",                   // a line break
    std::string("\x01\x1f\x7f", 3),   // control bytes
    "\x80 \xe9t\xe9 \x9f \x81 \xff",  // Windows-1252: euro, e acute, Y diaeresis, undefined, y diaeresis
    "'single'",
    "=HYPERLINK(\"http://x\")",  // a formula, to a spreadsheet
    "-1+2",
    "@SUM(1)",
};
// Entry k is what entry k of kHostileNames must decode to, so the two lists keep the same order,
// as does kCsvNames. Byte 0x80 becomes U+20AC and 0x9F U+0178; 0x81, undefined in Windows-1252, is
// kept as U+0081.
const std::vector<std::u16string> kDecodedNames = {
    u"<b>Fish & \"Chips\"</b>",
    u"a,b",
    u"say \"hi\"",
    u"two\r\nlines",
    u"\u0001\u001f\u007f",
    u"\u20ac \u00e9t\u00e9 \u0178 \u0081 \u00ff",
    u"'single'",
    u"=HYPERLINK(\"http://x\")",
    u"-1+2",
    u"@SUM(1)",
};

// Car k and its one colour both carry name k, so each name is tried as a car name and as a colour
// name. The index is also the identifier, and even cars are marked.
testing::TestSet HostileNameSet() {
  std::vector<testing::TestCar> cars;
  for (std::size_t k = 0; k < kHostileNames.size(); ++k)
    cars.push_back(
        {static_cast<std::uint32_t>(k), {{static_cast<std::uint16_t>(k), 0x1234, 0xAB}}, k % 2 == 0, kHostileNames[k]});
  return testing::BuildSet(kHostileNames, cars);
}

TEST(Formats, JsonDecodesWindows1252AndEscapesEverythingElse) {
  TempDir dir;
  const auto result = RunTool("json", testing::WriteSet(dir, HostileNameSet()));
  EXPECT_EQ(result.exit_code, 0);
  const QJsonArray cars = ParseJson(result.out);
  ASSERT_EQ(cars.size(), static_cast<qsizetype>(kDecodedNames.size()));
  for (std::size_t k = 0; k < kDecodedNames.size(); ++k) {
    SCOPED_TRACE(k);
    const QJsonObject car = cars[static_cast<qsizetype>(k)].toObject();
    const QString expected = QString::fromStdU16String(kDecodedNames[k]);
    EXPECT_EQ(car["name"].toString(), expected);
    EXPECT_EQ(car["marked"].toBool(), k % 2 == 0);
    EXPECT_EQ(car["colours"].toArray()[0].toObject()["name"].toString(), expected);
    EXPECT_EQ(car["colours"].toArray()[0].toObject()["byte"].toString(), "AB");
  }
  // Control characters are escaped, not written raw.
  EXPECT_NE(result.out.find(R"("\u0001\u001F\u007F")"), std::string::npos);
  EXPECT_NE(result.out.find(R"("two\r\nlines")"), std::string::npos);
  // Printable characters stay as UTF-8, while the control character U+0081 is escaped, although
  // JSON would allow it raw.
  EXPECT_NE(result.out.find("\"\xE2\x82\xAC \xC3\xA9t\xC3\xA9 \xC5\xB8 \\u0081 \xC3\xBF\""), std::string::npos);
}

TEST(Formats, PageEscapesMarkupAndShowsControlsAsReplacements) {
  TempDir dir;
  const auto result = RunTool("html", testing::WriteSet(dir, HostileNameSet()));
  EXPECT_EQ(result.exit_code, 0);
  // The page uses no b element of its own, so a raw b tag could only come from a name that was not
  // escaped.
  EXPECT_EQ(result.out.find("<b>"), std::string::npos);
  const Page page = ParsePage(result.out);
  ASSERT_EQ(page.rows.size(), kDecodedNames.size());
  for (std::size_t k = 0; k < kDecodedNames.size(); ++k) {
    SCOPED_TRACE(k);
    QString shown = QString::fromStdU16String(kDecodedNames[k]);
    // What the page must show for a control: CR, LF, 0x7F and U+0080 to U+009F each turn into
    // U+FFFD, so the name with a line break shows two of them between its words.
    for (QChar& c : shown)
      if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = QChar(0xFFFD);
    EXPECT_EQ(QString::fromStdString(page.rows[k].back()), shown);
    EXPECT_TRUE(QString::fromStdString(page.captions[k]).endsWith(shown));
  }
}

// The names as the CSV has them: UTF-8, quoted as RFC 4180 has it, and an
// apostrophe before what a spreadsheet would run as a formula.
const std::vector<std::string> kCsvNames = {
    "\"<b>Fish & \"\"Chips\"\"</b>\"",
    "\"a,b\"",
    "\"say \"\"hi\"\"\"",
    "\"two\r\nlines\"",
    std::string("\x01\x1f\x7f", 3),
    "\xE2\x82\xAC \xC3\xA9t\xC3\xA9 \xC5\xB8 \xC2\x81 \xC3\xBF",
    "'single'",
    "\"'=HYPERLINK(\"\"http://x\"\")\"",
    "'-1+2",
    "'@SUM(1)",
};

TEST(Formats, CsvIsUtf8QuotedAsRfc4180AndSafeToOpen) {
  TempDir dir;
  const auto result = RunTool("csv", testing::WriteSet(dir, HostileNameSet()));
  EXPECT_EQ(result.exit_code, 0);
  std::string expected = "car_index,identifier,marked,car_name,colour_index,byte,red,green,blue,word,colour_name\r\n";
  // The identifier is built from seven zeros and one digit, so this holds for at most ten names.
  // Word 0x1234 has red 20, green 17 and blue 4; times 8 they are the 160, 136 and 32 of each row.
  // The name stands twice, for the car and for its colour.
  for (std::size_t k = 0; k < kCsvNames.size(); ++k)
    expected += std::to_string(k) + ",0x0000000" + std::to_string(k) + "," + (k % 2 == 0 ? "1" : "0") + "," +
                kCsvNames[k] + ",0,0xAB,160,136,32,0x1234," + kCsvNames[k] + "\r\n";
  EXPECT_EQ(result.out, expected);
}

// Identifiers, bytes and words a spreadsheet would otherwise turn into
// numbers: leading zeros, an "E" between digits, digits only.
testing::TestSet SpreadsheetSet() {
  const std::vector<std::string> names = {"Tornado Red", "Blanc \xe9t\xe9", "911", "=1+1", "a,b \"c\""};
  // Without the 0x in front, 918650E5 and 1E05 would read as numbers with an exponent, 1E05 as
  // 100000. "+49 Turbo" and "=1+1" begin like formulas.
  return testing::BuildSet(names, {{0x06359614, {{0, 0x1E05, 0x05}, {1, 0x0E10, 0x00}}, true, "Golf \x80"},
                                   {0x918650E5, {{2, 0x0100, 0x1E}, {3, 0x7FFF, 0x99}}, false, "911"},
                                   {0x00000001, {{4, 0x0000, 0x10}}, false, "+49 Turbo"}});
}

// Reads CSV as Python's csv module does with UTF-8 and prints the fields, one
// row a line, the fields apart by a character no field holds (kApart).
const std::string kApart = "\x1e";

// Python opens the file with newline='' so that line breaks inside a field reach the csv module
// unchanged. The script then turns each CRLF in a row into a backslash and an n, which keeps one
// row on one output line.
testing::ProcessResult PythonFields(const std::string& path) {
  return RunProcess({"/usr/bin/python3", "-c",
                     "import csv, sys\n"
                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                     "    for row in csv.reader(f): print('\\x1e'.join(row).replace('\\r\\n', '\\\\n'))\n",
                     path});
}

TEST(Formats, CsvReadsBackWithPythonAsUtf8) {
  TempDir dir;
  testing::WriteFile(dir / "set.csv", RunTool("csv", testing::WriteSet(dir, HostileNameSet())).out);
  const auto read = PythonFields(dir / "set.csv");
  ASSERT_EQ(read.exit_code, 0) << read.err;
  std::vector<std::string> rows;
  // Python's print ends each row with a newline, and the loop depends on it: after the last one,
  // at equals the size and the loop stops. Without it find would give npos, and npos + 1 is 0, the
  // start again.
  for (std::size_t at = 0; at < read.out.size(); at = read.out.find('\n', at) + 1)
    rows.push_back(read.out.substr(at, read.out.find('\n', at) - at));
  ASSERT_EQ(rows.size(), kDecodedNames.size() + 1);
  std::string header;
  for (const char* field : {"car_index", "identifier", "marked", "car_name", "colour_index", "byte", "red", "green",
                            "blue", "word", "colour_name"})
    header += (header.empty() ? "" : kApart) + field;
  EXPECT_EQ(rows[0], header);
  for (std::size_t k = 0; k < kDecodedNames.size(); ++k) {
    SCOPED_TRACE(k);
    std::string name = QString::fromStdU16String(kDecodedNames[k]).toStdString();
    if (name.find_first_of("=+-@") == 0) name = "'" + name;
    for (std::size_t at = name.find("\r\n"); at != std::string::npos; at = name.find("\r\n"))
      name.replace(at, 2, "\\n");
    const std::string id = "0x0000000" + std::to_string(k);
    std::string row;
    // The separator goes before each field but the first. The test for an empty row works since
    // the first field, the car's index, is not empty.
    for (const std::string& field :
         {std::to_string(k), id, std::string(k % 2 == 0 ? "1" : "0"), name, std::string("0"), std::string("0xAB"),
          std::string("160"), std::string("136"), std::string("32"), std::string("0x1234"), name})
      row += (row.empty() ? "" : kApart) + field;
    EXPECT_EQ(rows[k + 1], row);
  }
}

// Opened in LibreOffice Calc as its import dialog opens it once told the file
// is UTF-8 (comma-separated, the other settings as they come), every cell
// shows what the tool wrote: the sheet written back as shown holds the same
// fields.
TEST(Formats, CsvOpensUnchangedInASpreadsheet) {
  const std::string office = "/usr/bin/soffice";
  if (!std::filesystem::exists(office)) GTEST_SKIP() << office << " is not installed";
  TempDir dir;
  testing::WriteFile(dir / "set.csv", RunTool("csv", testing::WriteSet(dir, SpreadsheetSet())).out);
  // The profile in the temporary folder keeps the run apart from the user's own settings, and
  // timeout ends an office that hangs. The sheet goes to a folder of its own since it takes the
  // same name, set.csv, as the input.
  const auto converted = RunProcess(
      {"/usr/bin/timeout", "180", office, "-env:UserInstallation=file://" + dir / "profile", "--headless",
       "--infilter=CSV:44,34,76,1", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
       "--outdir", dir / "shown", dir / "set.csv"});
  ASSERT_EQ(converted.exit_code, 0) << converted.err;
  // Compares fields, not bytes: the office may quote differently, and that does not change what a
  // cell shows.
  const auto wrote = PythonFields(dir / "set.csv");
  const auto shown = PythonFields(dir / "shown/set.csv");
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, wrote.out);
  // The fields a spreadsheet would have turned into numbers are there as written.
  for (const std::string field : {"0x06359614", "0x918650E5", "0x05", "0x1E05", "'=1+1", "911"})
    EXPECT_NE(shown.out.find(field), std::string::npos) << field;
}

TEST(Formats, CarWithoutColoursKeepsItsPlace) {
  TempDir dir;
  const auto inputs = testing::WriteSet(dir, testing::BuildSet({"Red"}, {{7, {}, true, "Bare"}}));
  // Eleven columns: the four of the car are filled, and the seven of the colour stay empty.
  EXPECT_EQ(RunTool("csv", inputs).out,
            "car_index,identifier,marked,car_name,colour_index,byte,red,green,blue,word,colour_name\r\n"
            "0,0x00000007,1,Bare,,,,,,,\r\n");
  const QJsonArray cars = ParseJson(RunTool("json", inputs).out);
  ASSERT_EQ(cars.size(), 1);
  EXPECT_TRUE(cars[0].toObject()["colours"].toArray().isEmpty());
  const Page page = ParsePage(RunTool("html", inputs).out);
  EXPECT_EQ(page.rows, (std::vector<std::vector<std::string>>{{"No colours"}}));
}

TEST(Formats, MalformedSetsKeepTheCarsBeforeAndCloseTheDocument) {
  TempDir dir;
  for (const testing::BrokenCase& c : testing::BrokenCases()) {
    SCOPED_TRACE(c.why);
    const auto inputs = testing::WriteSet(dir, c.set);
    // The text report is the measure: however many cars it completes before the error, the other
    // formats must hold as many.
    const auto text = RunTool("text", inputs);
    std::size_t cars = 0;  // complete cars in the text report: its lines that do not start with spaces
    // Steps from line start to line start, past each CRLF. Empty output gives zero cars; other
    // output must end in CRLF for at to land on the size and stop.
    for (std::size_t at = 0; at < text.out.size(); at = text.out.find("\r\n", at) + 2)
      if (text.out[at] != ' ') ++cars;

    // The message says what the output holds, as much as the text holds.
    const std::string holds = cars == 0   ? " Standard output holds no cars.\n"
                              : cars == 1 ? " Standard output holds the car before it.\n"
                                          : " Standard output holds the " + std::to_string(cars) + " cars before it.\n";

    const auto json = RunTool("json", inputs);
    EXPECT_EQ(json.exit_code, 1);
    EXPECT_EQ(json.err, c.message + holds);
    // That this parses at all shows that the array was closed after the error.
    EXPECT_EQ(ParseJson(json.out).size(), static_cast<qsizetype>(cars));

    const auto html = RunTool("html", inputs);
    EXPECT_EQ(html.exit_code, 1);
    EXPECT_EQ(html.err, c.message + holds);
    const Page page = ParsePage(html.out);
    EXPECT_EQ(page.captions.size(), cars);
    // The notice in the page has the message but not the sentence about standard output, which is
    // expected on standard error.
    EXPECT_EQ(page.stopped, "The report stops here. " + c.message);

    const auto csv = RunTool("csv", inputs);
    EXPECT_EQ(csv.exit_code, 1);
    EXPECT_EQ(csv.err, c.message + holds);
    // A car has a CSV row for each of its colours, so cars are counted by the distinct first
    // field, the car's index.
    std::map<std::string, int> car_indices;
    // Starts after the header; with no cars the header is all there is, and the loop does not run.
    // A CRLF inside a quoted name would be taken for the end of a row.
    for (std::size_t at = csv.out.find("\r\n") + 2; at < csv.out.size(); at = csv.out.find("\r\n", at) + 2)
      ++car_indices[csv.out.substr(at, csv.out.find(',', at) - at)];
    EXPECT_EQ(car_indices.size(), cars);
  }
}

// A real browser draws each swatch in its colour.
TEST(Formats, BrowserShowsEachSwatchInItsColour) {
  const std::string browser = "/usr/bin/chromium";
  if (!std::filesystem::exists(browser)) GTEST_SKIP() << browser << " is not installed";
  // Full red, green and blue, which would show red and blue being swapped, and a grey of 16 in
  // each component, which stretches to 132.
  const std::vector<std::pair<std::uint16_t, QRgb>> colours = {
      {0x001F, qRgb(255, 0, 0)}, {0x03E0, qRgb(0, 255, 0)}, {0x7C00, qRgb(0, 0, 255)}, {0x4210, qRgb(132, 132, 132)}};
  std::vector<testing::TestColour> car_colours;
  for (const auto& [word, rgb] : colours) car_colours.push_back({0, word, 0});
  TempDir dir;
  const auto page = RunTool("html", testing::WriteSet(dir, testing::BuildSet({"c"}, {{1, car_colours, false, "car"}})));
  testing::WriteFile(dir / "page.html", page.out);
  const auto shot = RunProcess({"/usr/bin/timeout", "60", browser, "--headless", "--no-sandbox", "--disable-gpu",
                                "--hide-scrollbars", "--user-data-dir=" + dir / "profile", "--window-size=900,700",
                                "--screenshot=" + dir / "page.png", "file://" + dir / "page.html"});
  ASSERT_EQ(shot.exit_code, 0) << shot.err;
  const QImage image(QString::fromStdString(dir / "page.png"));
  ASSERT_FALSE(image.isNull());
  // Pixels by colour. The alpha is forced to 255 because qRgb makes its values so, and the keys
  // have to match exactly.
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  // 46 by 20 is 920 pixels, so 600 leaves room for a somewhat smaller swatch. A colour that is not
  // drawn counts 0 and fails.
  for (const auto& [word, rgb] : colours) {
    // A swatch is some 46 by 20 pixels inside its border.
    EXPECT_GT(counts[rgb], 600) << "colour " << std::hex << rgb;
  }
}

// Measures a page as a browser lays it out at a width and says what does
// not read well: the page wider than the window, a column neither on screen
// nor within reach of its table's scrolling, an identifier on two lines, a
// name that runs out of its cell, a link of the index that leads nowhere.
constexpr std::string_view kLayoutCheck = R"(<script>
(function () {
  const problems = [];
  const root = document.documentElement;
  if (root.scrollWidth > window.innerWidth) problems.push("page " + root.scrollWidth + " wide in " + window.innerWidth);
  for (const table of document.querySelectorAll("table")) {
    const box = table.parentElement, frame = box.getBoundingClientRect();
    const scrolls = ["auto", "scroll"].includes(getComputedStyle(box).overflowX);
    for (const th of table.querySelectorAll("th")) {
      const cell = th.getBoundingClientRect();
      const visible = cell.left >= frame.left - 1 && cell.right <= frame.right + 1;
      const reachable = scrolls && cell.right - frame.left <= box.scrollWidth + 1;
      if (cell.width < 1 || !(visible || reachable)) problems.push(table.id + ": column " + th.textContent + " out of reach");
    }
  }
  for (const id of document.querySelectorAll(".id"))
    if (id.getClientRects().length !== 1) problems.push("identifier " + id.textContent + " on several lines");
  for (const name of document.querySelectorAll("td.name, caption"))
    if (name.scrollWidth > name.clientWidth + 1) problems.push("name runs out: " + name.textContent.slice(0, 30));
  for (const link of document.querySelectorAll("a[href^='#']"))
    if (!document.getElementById(link.getAttribute("href").slice(1))) problems.push("link to nowhere " + link.href);
  document.body.setAttribute("data-problems", JSON.stringify(problems));
  document.body.setAttribute("data-links", document.querySelectorAll("a[href^='#']").length);
})();
</script>
)";

TEST(Formats, PageReadsWellAtAnyWidthInABrowser) {
  const std::string browser = "/usr/bin/chromium";
  if (!std::filesystem::exists(browser)) GTEST_SKIP() << browser << " is not installed";
  TempDir dir;
  // The run of 80 letters has no space to break at, so it is what could push a cell or the page
  // too wide.
  const std::string long_name = "A colour with a name far too long for any column " + std::string(80, 'x') + " at all";
  std::vector<testing::TestCar> many;
  for (std::uint32_t i = 0; i < 227; ++i)
    many.push_back({0x00010001u * i,
                    {{static_cast<std::uint16_t>(i % 2), static_cast<std::uint16_t>(i), 1}},
                    i % 3 == 0,
                    "Car " + std::to_string(i)});
  struct Case {
    std::string name;
    testing::TestSet set;
    // Compared with the script's data-links: one link for each of the 227 cars, and none for the
    // small sets.
    int links;  // of the index
  } const cases[] = {
      {"sample", {}, 0},
      {"long names",
       testing::BuildSet({long_name, "Red"}, {{0x00010001, {{0, 0x7FFF, 0x05}, {1, 0x001F, 0}}, true, long_name}}), 0},
      {"227 cars", testing::BuildSet({"Red", "Blue"}, many), 227},
  };
  for (const Case& c : cases) {
    // A case with an empty set, such as the first, stands for the sample files.
    const auto inputs = c.set.carinfo.empty() ? SampleInputs() : testing::WriteSet(dir, c.set);
    std::string page = RunTool("html", inputs).out;
    // At the end of the body, so that the tables are there when the script runs.
    page.insert(page.rfind("</body>"), kLayoutCheck);
    testing::WriteFile(dir / "page.html", page);
    for (const int width : {1000, 420}) {
      SCOPED_TRACE(c.name + " at " + std::to_string(width) + " pixels");
      // The option --dump-dom prints the page as it stands after the script has run, so the
      // attributes set on the body can be read from standard output.
      const auto dom = RunProcess(
          {"/usr/bin/timeout", "60", browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
           "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--hide-scrollbars", "--user-data-dir=" + dir / "profile", "--window-size=" + std::to_string(width) + ",900",
           "--dump-dom", "file://" + dir / "page.html"});
      ASSERT_EQ(dom.exit_code, 0) << dom.err;
      // The script's own text is in the dump as well, but there the name is followed by a quote
      // and a comma, not by an equals sign, so only the attribute matches.
      const std::size_t at = dom.out.find("data-problems=\"");
      ASSERT_NE(at, std::string::npos) << "the check did not run";
      // The 15 is the length of the text searched for, up to and with its quote. Quotes inside the
      // JSON are escaped in an attribute, so the next plain quote ends the value.
      const std::string problems = dom.out.substr(at + 15, dom.out.find('"', at + 15) - at - 15);
      EXPECT_EQ(problems, "[]");
      EXPECT_NE(dom.out.find("data-links=\"" + std::to_string(c.links) + "\""), std::string::npos);
    }
  }
}

TEST(Formats, WriteFailuresAreReported) {
  for (const std::string format : {"html", "csv", "json"}) {
    SCOPED_TRACE(format);
    // /dev/full is a Linux device that can be opened but fails each write as if the disk were
    // full, so the error comes up while writing, not on opening.
    const auto result = RunTool(format, SampleInputs(), {"-o", "/dev/full"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "/dev/full - File Write Error: No space left on device\n");
  }
}

}  // namespace
}  // namespace carcolor
