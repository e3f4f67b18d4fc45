// carcolor-diff, run as a process: its exit statuses, its output never one
// of its six inputs, its usage errors, and its documents read back by strict
// parsers and drawn by a browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "broken_sets.h"
#include "process.h"
#include "set_builder.h"
#include "test_files.h"
#include "tool.h"

namespace carcolor {
namespace {

using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

using testing::kDiff;

// The program goes first, then the options, then the old set's three files and the new set's
// three. The messages and the direction of the changes depend on that order, so the two lists must
// not be swapped. `options` is taken by value and grown in place into the whole command.
std::vector<std::string> Diff(std::vector<std::string> options, const std::vector<std::string>& old_inputs,
                              const std::vector<std::string>& new_inputs) {
  options.insert(options.begin(), kDiff);
  options.insert(options.end(), old_inputs.begin(), old_inputs.end());
  options.insert(options.end(), new_inputs.begin(), new_inputs.end());
  return options;
}

// A set's three files in `dir` under names that say which set.
std::vector<std::string> WriteNamedSet(const TempDir& dir, const std::string& which, const testing::TestSet& set) {
  // The order is colortext, colordata, carinfo. The tests pick files out of the result by
  // position, and the overwrite test pairs positions 0 to 2 with the words of its error messages,
  // so a new order here would break both.
  const std::vector<std::string> paths = {dir / (which + ".cclatain"), dir / (which + ".carcolor"),
                                          dir / (which + ".carinfo")};
  WriteFile(paths[0], set.colortext);
  WriteFile(paths[1], set.colordata);
  WriteFile(paths[2], set.carinfo);
  return paths;
}

// Coupe's first colour is 0x001F: 31 in the low five bits, shown as red 31 * 8 = 248. Its second,
// 0x7C00, has 31 in the top five of the fifteen colour bits and shows as blue 248. Van is the car
// that stays the same in both sets.
testing::TestSet OldSet() {
  return testing::BuildSet({"Red", "Blue"}, {{0x00020010, {{0, 0x001F, 5}, {1, 0x7C00, 0x1A}}, true, "Coupe"},
                                             {0x00020011, {{1, 0xC101, 0}}, false, "Van"}});
}
// Van now comes first, so Coupe goes from index 0 to 1. Coupe also gets another name, its first
// colour's word drops to 0x001E and its second colour is gone, so it counts as changed and not as
// moved too. The byte 0xE9, the comma and the quotes in its name test encoding and quoting, and
// the third car has no colours and a name that starts with an equals sign.
testing::TestSet NewSet() {
  return testing::BuildSet({"Red", "Blue"}, {{0x00020011, {{1, 0xC101, 0}}, false, "Van"},
                                             {0x00020010, {{0, 0x001E, 5}}, true, "Coup\xe9, \"GT\""},
                                             {0x00030000, {}, false, "=SUM(1)"}});
}

TEST(CarcolorDiff, ExitStatusSaysSameDifferOrTrouble) {
  TempDir dir;
  const auto old_set = WriteNamedSet(dir, "old", OldSet());
  const auto new_set = WriteNamedSet(dir, "new", NewSet());
  const auto same = RunProcess(Diff({}, old_set, old_set));
  EXPECT_EQ(same.exit_code, 0) << same.err;
  EXPECT_EQ(same.out, "cars: 0 added, 0 removed, 0 changed, 0 moved; colours: 0 changed, 0 added, 0 removed\r\n");
  const auto differ = RunProcess(Diff({}, old_set, new_set));
  // Status 1 is a result and not a failure: the sets were compared and differ, so standard error
  // must stay empty. Trouble has its own status, 2, as the cases below expect.
  EXPECT_EQ(differ.exit_code, 1) << differ.err;
  EXPECT_EQ(differ.err, "");
  EXPECT_TRUE(
      differ.out.ends_with("cars: 1 added, 0 removed, 1 changed, 0 moved; colours: 1 changed, 0 added, 1 removed\r\n"));

  testing::TestSet broken = NewSet();
  // Car records of 8 bytes follow an 8-byte header, so the third car's starts at 8 + 8 * 2 = 24
  // and the field patched is at 28. The value 0xFFF0 points far past the end of this small file.
  // The car has no colours, yet its block must still be found to lie outside.
  testing::PutU16(broken.carinfo, 8 + 8 * 2 + 4, 0xFFF0);
  const auto broken_set = WriteNamedSet(dir, "broken", broken);
  // A document from an earlier run, put where most of the cases below send their output. A run
  // that opened or emptied its output before it had checked its inputs would lose this text.
  WriteFile(dir / "out.txt", std::string("earlier"));
  struct Case {
    std::vector<std::string> command;
    std::string message;
  } const cases[] = {
      {Diff({"-o", dir / "out.txt"}, old_set, broken_set),
       "The carinfo file of the new set is inconsistent at car 3 of 3: the car's colour block lies outside the "
       "file. Nothing was written."},
      {Diff({"-o", dir / "out.txt"}, broken_set, new_set),
       "The carinfo file of the old set is inconsistent at car 3 of 3: the car's colour block lies outside the "
       "file. Nothing was written."},
      {Diff({"-o", dir / "out.txt"}, old_set, {new_set[0], new_set[1], dir / "missing"}),
       dir / "missing" + " - File Open Error: No such file or directory"},
      {Diff({"-o", dir / "out.txt"}, {old_set[0], old_set[2], old_set[2]}, new_set),
       old_set[2] + " - Unknown File Type"},
      {Diff({"-o", dir / "no-such/x"}, old_set, new_set),
       dir / "no-such/x" + " - File Create Error: No such file or directory"},
      {Diff({"-o", "/dev/full"}, old_set, new_set), "/dev/full - File Write Error: No space left on device"},
  };
  // The whole of standard error is compared, so each failure must say one line and no more. The
  // messages are kept without their line end, which is added in the comparison. The case with
  // /dev/full relies on Linux, where writing to that device fails for want of space.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = RunProcess(c.command);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, c.message + "\n");
    EXPECT_EQ(ReadFile(dir / "out.txt"), "earlier");
  }
}

TEST(CarcolorDiff, NeverWritesOverAnyOfItsSixInputs) {
  TempDir dir;
  const auto old_set = WriteNamedSet(dir, "old", OldSet());
  const auto new_set = WriteNamedSet(dir, "new", NewSet());
  const char* const kinds[] = {"old colortext", "old colordata", "old carinfo",
                               "new colortext", "new colordata", "new carinfo"};
  for (std::size_t i = 0; i < 6; ++i) {
    // `i` counts through both sets: 0 to 2 are the old files and 3 to 5 the new ones, so 4 is
    // new_set[1], the new colordata. `kinds` is in the same order.
    const std::string& input = i < 3 ? old_set[i] : new_set[i - 3];
    const std::string bytes = ReadFile(input);
    const std::string link = dir / ("link" + std::to_string(i));
    // The link has another name but leads to the same file, so comparing path strings would not
    // catch it. The message must still quote the name as it was given, the link's and not its
    // target's.
    std::filesystem::create_symlink(input, link);
    for (const std::string& output : {input, link}) {
      SCOPED_TRACE(output);
      const auto result = RunProcess(Diff({"-o", output}, old_set, new_set));
      EXPECT_EQ(result.exit_code, 2);
      EXPECT_EQ(result.err, output + " is the " + kinds[i] + " input file; nothing was written\n");
      EXPECT_EQ(ReadFile(input), bytes);
    }
    // Standard output opened onto the input by the shell.
    const auto redirected = RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" >> '" + input + "'", kDiff, old_set[0],
                                        old_set[1], old_set[2], new_set[0], new_set[1], new_set[2]});
    // In the shell's command $0 is the program and $@ its six files, and exec puts the program in
    // the shell's place, so this status is the program's own. The redirection appends with >>
    // because a plain > would have the shell empty the input before the program could refuse it.
    EXPECT_EQ(redirected.exit_code, 2);
    EXPECT_EQ(redirected.err, std::string("standard output is the ") + kinds[i] + " input file; nothing was written\n");
    EXPECT_EQ(ReadFile(input), bytes);
  }
}

TEST(CarcolorDiff, UsageErrorsHelpAndVersion) {
  TempDir dir;
  // One set is enough here: the faulty commands stop at their usage error, and the one that runs
  // to the end compares the set with itself.
  const auto set = WriteNamedSet(dir, "old", OldSet());
  const std::string try_help = "Try 'carcolor-diff --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;
  } const cases[] = {
      {{set[0], set[1], set[2]}, "expected 6 input files or 2 folders, got 3"},
      {{"-f", "xml", set[0], set[1], set[2], set[0], set[1], set[2]},
       "unknown format \"xml\": use text, html, csv or json"},
      {{"--bogus", set[0]}, "unrecognized option '--bogus'"},
      {{"-z"}, "invalid option -- 'z'"},
      {{set[0], "-o"}, "option requires an argument -- 'o'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::vector<std::string> command = c.arguments;
    command.insert(command.begin(), kDiff);
    const auto result = RunProcess(command);
    EXPECT_EQ(result.exit_code, 2);
    // Each problem is followed by the same hint, and nothing goes to standard output, so a caller
    // reading a document from there gets none at all.
    EXPECT_EQ(result.err, "carcolor-diff: " + c.problem + "\n" + try_help);
    EXPECT_EQ(result.out, "");
  }
  // Options anywhere, and "--" ending them.
  const auto anywhere = RunProcess({kDiff, set[0], "-f", "csv", set[1], set[2], "--", set[0], set[1], set[2]});
  // The set is compared with itself, so the status is 0 and the CSV below is its header row alone.
  // A wrong reading of "-f csv" among the files would leave too many inputs or another format.
  EXPECT_EQ(anywhere.exit_code, 0) << anywhere.err;
  EXPECT_EQ(anywhere.out, "identifier,change,old_index,new_index,colour_index,field,old,new\r\n");
  const auto help = RunProcess({kDiff, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: carcolor-diff [OPTION]..."));
  const auto version = RunProcess({kDiff, "--version"});
  // The version is a string literal joined in when the test is compiled, so the test and the
  // program must be built with the same definition of it.
  EXPECT_EQ(version.out, "carcolor-diff " CARCOLOR_VERSION "\n");
}

// What Python's strict parsers read of the JSON and the CSV.
TEST(CarcolorDiff, JsonAndCsvReadBackByStrictParsers) {
  TempDir dir;
  const auto old_set = WriteNamedSet(dir, "old", OldSet());
  const auto new_set = WriteNamedSet(dir, "new", NewSet());
  const auto json = RunProcess(Diff({"-f", "json", "-o", dir / "d.json"}, old_set, new_set));
  // Status 1 says both that the document was written and that the sets differ. The Python script
  // needs that file, so the test stops here on any other status.
  ASSERT_EQ(json.exit_code, 1) << json.err;
  // Python calls `refuse` for NaN and Infinity, which its parser would otherwise accept though
  // JSON has no such values. Its dictionaries keep the order of the keys, so the list comparisons
  // check order as well as names. A failed assert ends the script with a status other than 0. The
  // folders are cut from the paths because the temporary one is not known beforehand.
  const auto read_json = RunProcess(
      {"/usr/bin/python3", "-c",
       "import json, sys\n"
       "def refuse(constant): raise ValueError(constant)\n"
       "d = json.load(open(sys.argv[1], encoding='utf-8'), parse_constant=refuse)\n"
       "assert list(d) == ['old', 'new', 'summary', 'cars'], list(d)\n"
       "assert list(d['old']) == ['colortext', 'colordata', 'carinfo']\n"
       "print(*[path.rsplit('/', 1)[1] for which in ('old', 'new') for path in d[which].values()],\n"
       "      d['summary']['cars_added'], d['summary']['colours_removed'])\n"
       "for car in d['cars']:\n"
       "    assert list(car) == ['identifier', 'change', 'old_index', 'new_index', 'occurrence', 'after', 'moved', "
       "'old', 'new', 'colours'], list(car)\n"
       "    print(car['identifier'], car['change'], car['old_index'], car['new_index'], car['occurrence'],\n"
       "          car['after'], car['moved'],\n"
       "          car['new'] and car['new']['name'], [(c['index'], c['change']) for c in car['colours']])\n",
       dir / "d.json"});
  EXPECT_EQ(read_json.exit_code, 0) << read_json.err;
  // Van is the same in both sets and gets no entry, yet Coupe's "after" names it as the car before
  // it in the new set. Coupe is "changed" with "moved" true: the two are told separately. The
  // name's byte 0xE9 has become the two UTF-8 bytes C3 A9.
  EXPECT_EQ(read_json.out,
            "old.cclatain old.carcolor old.carinfo new.cclatain new.carcolor new.carinfo 1 1\n"
            "00020010 changed 0 1 0 {'identifier': '00020011', 'occurrence': 0} True Coup\xC3\xA9, \"GT\" "
            "[(0, 'changed'), (1, 'removed')]\n"
            "00030000 added None 2 0 {'identifier': '00020010', 'occurrence': 0} False =SUM(1) []\n");

  const auto csv = RunProcess(Diff({"-f", "csv", "-o", dir / "d.csv"}, old_set, new_set));
  ASSERT_EQ(csv.exit_code, 1) << csv.err;
  // With strict=True the reader raises an error on malformed quoting, and newline='' leaves the
  // line ends for it to judge. Fields are printed with bars between them, so a comma inside a name
  // cannot pass for a separator.
  const auto read_csv = RunProcess({"/usr/bin/python3", "-c",
                                    "import csv, sys\n"
                                    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                    "    for row in csv.reader(f, strict=True): print('|'.join(row))\n",
                                    dir / "d.csv"});
  EXPECT_EQ(read_csv.exit_code, 0) << read_csv.err;
  // The first colour gets rows for red, 31 * 8 = 248 against 30 * 8 = 240, and for its word, but
  // none for the byte, green, blue and name, which are equal. The removed colour gives all its
  // values with the new side empty. The apostrophe before =SUM(1) keeps a spreadsheet from running
  // the name as a formula.
  EXPECT_EQ(read_csv.out,
            "identifier|change|old_index|new_index|colour_index|field|old|new\n"
            "0x00020010|changed|0|1||car_name|Coupe|Coup\xC3\xA9, \"GT\"\n"
            "0x00020010|changed|0|1|0|red|248|240\n"
            "0x00020010|changed|0|1|0|word|0x001F|0x001E\n"
            "0x00020010|removed|0|1|1|byte|0x1A|\n"
            "0x00020010|removed|0|1|1|red|0|\n"
            "0x00020010|removed|0|1|1|green|0|\n"
            "0x00020010|removed|0|1|1|blue|248|\n"
            "0x00020010|removed|0|1|1|word|0x7C00|\n"
            "0x00020010|removed|0|1|1|colour_name|Blue|\n"
            "0x00030000|added||2||marked||0\n"
            "0x00030000|added||2||car_name||'=SUM(1)\n");
}

// The page as a browser reads it: well formed, each car that differs in a
// section of its own, with a swatch for every colour shown.
TEST(CarcolorDiff, PageInABrowser) {
  const std::string browser = "/usr/bin/chromium";
  if (!std::filesystem::exists(browser)) GTEST_SKIP() << browser << " is not installed";
  TempDir dir;
  const auto old_set = WriteNamedSet(dir, "old", OldSet());
  const auto new_set = WriteNamedSet(dir, "new", NewSet());
  const auto page = RunProcess(Diff({"-f", "html", "-o", dir / "d.html"}, old_set, new_set));
  ASSERT_EQ(page.exit_code, 1) << page.err;
  // The division binds before the plus, so each joined argument holds a whole path. `timeout` ends
  // a browser that hangs, the profile folder goes away from the user's own, and --dump-dom prints
  // the page as the browser has parsed it.
  std::vector<std::string> command = {"/usr/bin/timeout",
                                      "120",
                                      browser,
                                      "--headless",
                                      "--disable-gpu",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--user-data-dir=" + dir / "profile",
                                      "--dump-dom",
                                      "file://" + dir / "d.html"};
  // Chromium refuses to start as root with its sandbox on, as in many containers. Position 4 lies
  // after the browser's path at 2 and its first flag, so the option reaches the browser and not
  // `timeout`.
  if (::geteuid() == 0) command.insert(command.begin() + 4, "--no-sandbox");
  const auto dom = RunProcess(command);
  ASSERT_EQ(dom.exit_code, 0) << dom.err;
  const auto count = [&](const std::string& text) {
    std::size_t found = 0;
    for (std::size_t at = dom.out.find(text); at != std::string::npos; at = dom.out.find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("<section class=\"changed\">"), 1u);
  EXPECT_EQ(count("<section class=\"added\">"), 1u);
  EXPECT_EQ(count("class=\"swatch\""), 3u);  // the changed colour old and new, the removed one old
  // The page writes the quotes as entities, but the browser prints them as plain characters in
  // text, so this finds the name only after it was parsed. The accented letter is matched as
  // UTF-8.
  EXPECT_NE(dom.out.find("Coupé, \"GT\""), std::string::npos);
  EXPECT_NE(dom.out.find("Cars: 1 added, 0 removed, 1 changed, 0 moved."), std::string::npos);
}

}  // namespace
}  // namespace carcolor
