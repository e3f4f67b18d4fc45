// carcolor-report, run as a process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "broken_sets.h"
#include "in_memory_report.h"
#include "large_set.h"
#include "process.h"
#include "set_builder.h"
#include "test_files.h"
#include "tool.h"

namespace carcolor {
namespace {

using testing::Command;
using testing::kTool;
using testing::ReadFile;
using testing::RunProcess;
using testing::SampleInputs;
using testing::SampleReport;
using testing::SourcePath;
using testing::TempDir;
using testing::WithoutPrivileges;
using testing::WriteFile;

// Second line of every usage error. The tests compare standard error as a whole, so its final
// newline counts too.
const std::string kTryHelp = "Try 'carcolor-report --help' for more information.\n";

// The car lines of a text report: those that do not start with spaces.
std::size_t CarLines(const std::string& report) {
  // Needs a text whose last line ends in "\r\n". Without that find gives npos, and npos + 2 wraps
  // round to 1 instead of passing the end.
  std::size_t cars = 0;
  // Steps from one line start to the next. For "A\r\n  b\r\n" it looks at 0, which counts, then at
  // 3, a space, and stops at 8, the size: one car.
  for (std::size_t at = 0; at < report.size(); at = report.find("\r\n", at) + 2)
    if (report[at] != ' ') ++cars;
  return cars;
}

TEST(CarcolorReport, WritesTheSampleReportToStandardOutputOrAFile) {
  TempDir dir;
  const auto to_stdout = RunProcess(Command({}, SampleInputs()));
  EXPECT_EQ(to_stdout.exit_code, 0);
  EXPECT_EQ(to_stdout.out, SampleReport());
  EXPECT_EQ(to_stdout.err, "");

  // As the argument of -o, "-" stands for standard output, not for a file of that name.
  EXPECT_EQ(RunProcess(Command({"-o", "-"}, SampleInputs())).out, SampleReport());

  // If the old content were not cut off, its tail would follow the new report and the comparison
  // would fail.
  WriteFile(dir / "colors.txt", std::string(1000, 'o'));  // longer than the new report
  const auto to_file = RunProcess(Command({"-o", dir / "colors.txt"}, SampleInputs()));
  EXPECT_EQ(to_file.exit_code, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(ReadFile(dir / "colors.txt"), SampleReport());

  EXPECT_EQ(RunProcess(Command({"--output=" + dir / "long.txt"}, SampleInputs())).exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "long.txt"), SampleReport());
}

TEST(CarcolorReport, OptionsStandAnywhereAndDoubleDashEndsThem) {
  TempDir dir;
  const auto in = SampleInputs();
  // The / binds before the +, so "-o" + dir / "out" is one argument with the path attached, while
  // "-o", dir / "out" are two. Options come after, between and before the inputs, and every order
  // must give the same report.
  const std::vector<std::vector<std::string>> orders = {
      {in[0], in[1], in[2], "-o", dir / "out"},
      {in[0], "-o", dir / "out", in[1], in[2]},
      {in[0], in[1], "--output=" + dir / "out", in[2], "--format", "text"},
      {"-f", "text", in[0], in[1], "-o" + dir / "out", in[2]},
      {"-o", dir / "out", "--", in[0], in[1], in[2]},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    // Each order writes to the same path. Removing the file first makes sure that the report read
    // below comes from this run and not from the one before.
    std::filesystem::remove(dir / "out");
    const auto result = RunProcess(Command(order, {}));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(ReadFile(dir / "out"), SampleReport());
  }

  // After "--" what looks like an option is a file.
  WriteFile(dir / "-o", ReadFile(in[0]));
  // Only a bare "-o" looks like an option; a path with a folder in front would not. So the run
  // starts inside the folder that holds the file, and the other two inputs must be reachable from
  // there as well.
  const auto dashed = RunProcess(Command({"--", "-o", in[1], in[2]}, {}), {}, [&] {
    // _exit leaves at once, without the exit handlers and buffer flushes of the test program.
    // Status 126 keeps a failed chdir apart from the tool's own 0, 1 and 2.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
  });
  EXPECT_EQ(dashed.exit_code, 0) << dashed.err;
  EXPECT_EQ(dashed.out, SampleReport());
}

TEST(CarcolorReport, UsageErrorsSayWhatIsWrongInOneLine) {
  const auto in = SampleInputs();
  // The problem is the text between the program's name and the help hint. Arguments are judged
  // from left to right and the first problem wins: in "-fcsvx" the rest of the cluster is the
  // value of -f, so the unknown format is reported before the -o that lacks its argument.
  // "--vers=1" shows that a shortened long option is reported under its full name.
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  } const cases[] = {
      {{}, "expected 3 input files or a folder, got 0"},
      {{in[0], in[1]}, "expected 3 input files or a folder, got 2"},
      {{in[0], in[1], in[2], in[2]}, "expected 3 input files or a folder, got 4"},
      {{"--bogus", in[0], in[1], in[2]}, "unrecognized option '--bogus'"},
      {{in[0], "--bogus=1", in[1], in[2]}, "unrecognized option '--bogus=1'"},
      {{"-v", in[0], in[1], in[2]}, "invalid option -- 'v'"},
      {{in[0], in[1], in[2], "-o"}, "option requires an argument -- 'o'"},
      {{in[0], in[1], in[2], "--output"}, "option '--output' requires an argument"},
      {{"-f"}, "option requires an argument -- 'f'"},
      {{"--help=all"}, "option '--help' doesn't allow an argument"},
      {{"--vers=1"}, "option '--version' doesn't allow an argument"},
      {{"--format=csv", "-zq", in[0], in[1], in[2]}, "invalid option -- 'z'"},  // the first of a cluster
      {{"-zh"}, "invalid option -- 'z'"},                                       // before the help in a cluster
      {{in[0], "-V", in[1], in[2]}, "invalid option -- 'V'"},                   // --version has no short form
      {{"-fcsvx", "-o"}, "unknown format \"csvx\": use text, html, csv or json"},
      {{"--format=xml", in[0], in[1], in[2]}, "unknown format \"xml\": use text, html, csv or json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = RunProcess(Command(c.args, {}));
    EXPECT_EQ(result.exit_code, 2);
    // Compares the whole of standard error, so a second problem reported for the same command
    // would fail the test.
    EXPECT_EQ(result.err, "carcolor-report: " + c.problem + "\n" + kTryHelp);
    EXPECT_EQ(result.out, "");
  }
}

TEST(CarcolorReport, HelpAndVersion) {
  for (const std::string option : {"-h", "--help"}) {
    const auto help = RunProcess({kTool, option});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: carcolor-report [OPTION]... COLORTEXT COLORDATA CARINFO\n"));
    // Looks for pieces, not the whole text, so the wording around them can change without touching
    // this test. An option or format added to the tool is checked only once it is listed here.
    for (const std::string part : {"--output=FILE", "--format=FORMAT", "--version", "\"--\" ends them",
                                   "Exit status:", "text  ", "html  ", "csv  ", "json  "})
      EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  const auto version = RunProcess({kTool, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  // CARCOLOR_VERSION must be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(version.out, "carcolor-report " CARCOLOR_VERSION "\n");
}

TEST(CarcolorReport, LargeSetComesOutAsTheCoreWritesIt) {
  // Megabytes of input and output: many buffer flushes, lines across their
  // boundaries, reads into fresh memory.
  TempDir dir;
  const testing::TestSet set = testing::BuildLargeSet({.cars = 16000, .last_car_colours = 300'000});
  const auto inputs = testing::WriteSet(dir, set);
  // The reference comes from running the report in memory on the same set, without the tool's
  // process or files.
  const auto expected = testing::RunReport(set);
  // An inconsistent set would end the report early, and the comparisons below would then prove
  // little, so the test stops here.
  ASSERT_FALSE(expected.end.walk.inconsistency);
  // 16,000 car lines and the last car's 300,000 colour lines make 316,000.
  ASSERT_EQ(expected.lines.size(), 316'000u);

  const auto to_file = RunProcess(Command({"-o", dir / "colors.txt"}, inputs));
  EXPECT_EQ(to_file.exit_code, 0);
  EXPECT_TRUE(testing::SameBytes(ReadFile(dir / "colors.txt"), expected.text));
  const auto to_stdout = RunProcess(Command({}, inputs));
  EXPECT_TRUE(testing::SameBytes(to_stdout.out, expected.text));
}

TEST(CarcolorReport, BadInputSaysWhyAndLeavesTheOutputUntouched) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  // The length is given because the text holds zero bytes: without it the string would end at the
  // first one, after 5 bytes instead of 8.
  WriteFile(dir / "wrong", std::string("CCOL0\0\0\0", 8));
  WriteFile(dir / "huge", std::string());
  // Extends the empty file to 2^31 bytes without writing them. That is one more than 2147483647,
  // the most an input may hold, so its size alone gets it refused. off_t{1} keeps the shift out of
  // int, where it would not fit.
  ASSERT_EQ(::truncate((dir / "huge").c_str(), off_t{1} << 31), 0);
  // The content is a valid input, so the mode of 0 set next is the only reason left for a failure.
  WriteFile(dir / "unreadable", ReadFile(SampleInputs()[0]));
  ::chmod((dir / "unreadable").c_str(), 0);
  // Root may read files whatever their mode, so "Permission denied" would not appear in a run as
  // root. The runs therefore drop their privileges, and use the sample and command meant for that.
  // The folder's mode of 0755 lets them reach the files in it.
  const auto& unprivileged = testing::Unprivileged();
  const auto& inputs = unprivileged.sample;
  struct Case {
    std::vector<std::string> inputs;
    std::string message;
  } const cases[] = {
      {{dir / "missing", inputs[1], inputs[2]}, dir / "missing" + " - File Open Error: No such file or directory"},
      {{inputs[0], dir.path().string(), inputs[2]}, dir.path().string() + " - File Open Error: Is a directory"},
      {{dir / "unreadable", inputs[1], inputs[2]}, dir / "unreadable" + " - File Open Error: Permission denied"},
      {{inputs[0], dir / "huge", inputs[2]},
       dir / "huge" + " - File Seek Error: Value too large for defined data type"},
      {{inputs[0], dir / "wrong", inputs[2]}, dir / "wrong" + " - Unknown File Type"},
      {{inputs[0], inputs[1], inputs[1]}, inputs[1] + " - Unknown File Type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Written anew for each case and then made writable for everyone, so that it stays unchanged
    // because the tool left it alone, not because the run lacked permission.
    WriteFile(dir / "keep.txt", std::string("earlier report"));
    ::chmod((dir / "keep.txt").c_str(), 0666);
    const auto result = RunProcess(unprivileged.Command({"-o", dir / "keep.txt"}, c.inputs), {}, WithoutPrivileges);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message + "\n");
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "earlier report");
  }
}

TEST(CarcolorReport, OutputFailuresSayWhy) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  std::filesystem::create_directory(dir / "read-only");
  ::chmod((dir / "read-only").c_str(), 0555);
  // The first three outputs cannot be opened and give a create error. /dev/full opens normally and
  // fails each write for lack of space, so it gives a write error.
  struct Case {
    std::string output;
    std::string message;
  } const cases[] = {
      {dir / "no-such/colors.txt", dir / "no-such/colors.txt" + " - File Create Error: No such file or directory"},
      {dir.path().string(), dir.path().string() + " - File Create Error: Is a directory"},
      {dir / "read-only/colors.txt", dir / "read-only/colors.txt" + " - File Create Error: Permission denied"},
      {"/dev/full", "/dev/full - File Write Error: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto& unprivileged = testing::Unprivileged();
    const auto result = RunProcess(unprivileged.Command({"-o", c.output}, unprivileged.sample), {}, WithoutPrivileges);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message + "\n");
  }

  // The shell only sets up the redirection. exec then replaces it with the tool, $0, and its
  // inputs, $@, so the status and messages are the tool's own.
  const auto full_stdout = RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full", kTool, SampleInputs()[0],
                                       SampleInputs()[1], SampleInputs()[2]});
  EXPECT_EQ(full_stdout.exit_code, 1);
  EXPECT_EQ(full_stdout.err, "standard output - File Write Error: No space left on device\n");
}

// Past the limit, a write comes back short: the tool says so instead of
// being ended by the limit's signal, into its own file or its standard output.
TEST(CarcolorReport, FileSizeLimitKeepsWhatWasWritten) {
  TempDir dir;
  // Runs in the child before the tool starts; a limit of 100 bytes is kept across exec and does
  // not touch the test program.
  const auto limited = [] {
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  const auto result = RunProcess(Command({"-o", dir / "colors.txt"}, SampleInputs()), {}, limited);
  EXPECT_EQ(result.exit_code, 1) << "signal " << result.signal;
  EXPECT_EQ(result.err, dir / "colors.txt" + " - File Write Error: File too large\n");
  // The cut falls at byte 100 wherever that is in a line: what fitted stays in the file and is not
  // removed after the error.
  EXPECT_EQ(ReadFile(dir / "colors.txt"), SampleReport().substr(0, 100));

  const auto to_stdout = RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" > \"$OUT\"", kTool, SampleInputs()[0],
                                     SampleInputs()[1], SampleInputs()[2]},
                                    {"OUT=" + dir / "redirected.txt"}, limited);
  EXPECT_EQ(to_stdout.exit_code, 1) << "signal " << to_stdout.signal;
  EXPECT_EQ(to_stdout.err, "standard output - File Write Error: File too large\n");
  EXPECT_EQ(ReadFile(dir / "redirected.txt"), SampleReport().substr(0, 100));
}

TEST(CarcolorReport, NeverWritesOverAnInput) {
  TempDir dir;
  // Works on copies, so a run that did write over an input would not damage the sample that other
  // tests use.
  const std::vector<std::string> inputs = testing::CopySample(dir);
  // A hard link has a path of its own and nothing that points to the other name, so comparing or
  // resolving paths would not reveal it; only the identity of the file does.
  ASSERT_EQ(::link(inputs[2].c_str(), (dir / "hard-link").c_str()), 0);
  std::filesystem::create_symlink(inputs[1], dir / "symbolic-link");
  std::filesystem::create_directory(dir / "sub");
  struct Case {
    std::string output;
    std::string kind;
  } const cases[] = {
      {inputs[2], "carinfo"},                      // the same path
      {dir / "./set.carinfo", "carinfo"},          // another spelling
      {dir / "sub/../set.cclatain", "colortext"},  // and another
      {dir / "hard-link", "carinfo"},              // another name of the same file
      {dir / "symbolic-link", "colordata"},        // a link to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto result = RunProcess(Command({"-o", c.output, "--format", "csv"}, inputs));
    EXPECT_EQ(result.exit_code, 1);
    // The message repeats the output as it was typed, not a resolved path, and names the input by
    // its role.
    EXPECT_EQ(result.err, c.output + " is the " + c.kind + " input file; nothing was written\n");
    testing::ExpectUnchanged(inputs);
  }
  // A relative spelling, from the folder of the inputs.
  const auto relative =
      RunProcess({kTool, "-o", "set.carcolor", "set.cclatain", "set.carcolor", "set.carinfo"}, {}, [&] {
        // The names are relative, so the child has to start in the folder of the inputs.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      });
  EXPECT_EQ(relative.exit_code, 1);
  EXPECT_EQ(relative.err, "set.carcolor is the colordata input file; nothing was written\n");
  testing::ExpectUnchanged(inputs);
}

TEST(CarcolorReport, InconsistentSetKeepsTheLinesBeforeTheBadCarAndSaysSo) {
  TempDir dir;
  auto set = testing::BuildSet(
      {"Red"},
      {{1, {{0, 0, 0}}, false, "Fine"}, {2, {{0, 0, 0}}, false, "Also fine"}, {3, {{0, 0, 0}}, false, "Broken"}});
  // 0xFFF0 is 65,520, far past the end of this small file, while cars 1 and 2 stay intact.
  testing::PutU16(set.carinfo, 28, 0xFFF0);  // car 3's colour block
  const auto inputs = testing::WriteSet(dir, set);
  const std::string problem =
      "The carinfo file is inconsistent at car 3 of 3: the car's colour block lies outside the file.";

  const auto to_stdout = RunProcess(Command({}, inputs));
  EXPECT_EQ(to_stdout.exit_code, 1);
  EXPECT_EQ(to_stdout.out,
            "0000 0001    Fine\r\n               00 (R:000 G:000 B:000) Red\r\n"
            "0000 0002    Also fine\r\n               00 (R:000 G:000 B:000) Red\r\n");
  EXPECT_EQ(to_stdout.err, problem + " Standard output holds the 2 cars before it.\n");

  const auto to_file = RunProcess(Command({"-o", dir / "out.txt"}, inputs));
  // The message gives only the file's name, although -o was given its full path.
  EXPECT_EQ(to_file.err, problem + " out.txt holds the 2 cars before it.\n");
}

TEST(CarcolorReport, HostileSetsGiveTheirMessageAndOnlyCompleteLines) {
  TempDir dir;
  for (const testing::BrokenCase& c : testing::BrokenCases()) {
    SCOPED_TRACE(c.why);
    const auto inputs = testing::WriteSet(dir, c.set);
    const auto result = RunProcess(Command({}, inputs));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(testing::CountLines(result.out), c.lines_before);
    EXPECT_TRUE(result.out.empty() || result.out.ends_with("\r\n"));
    // What the message says the output holds is what it holds.
    const std::size_t cars = CarLines(result.out);
    // Built from the cars counted in the real output, so the message is checked against what was
    // written: none, one and several each have their own wording.
    const std::string holds = cars == 0   ? "Standard output is empty."
                              : cars == 1 ? "Standard output holds the car before it."
                                          : "Standard output holds the " + std::to_string(cars) + " cars before it.";
    EXPECT_EQ(result.err, c.message + " " + holds + "\n");
  }
}

TEST(CarcolorReport, AllocationFailureIsReported) {
  TempDir dir;
  WriteFile(dir / "big", std::string());
  // 1 GiB is below the largest size an input may have, so the file is not refused for its size and
  // the tool goes on to ask for memory, which the limits below do not grant.
  ASSERT_EQ(::truncate((dir / "big").c_str(), off_t{1} << 30), 0);
  const auto inputs = SampleInputs();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator cannot run under an address-space limit.
  const auto result = RunProcess(Command({}, {dir / "big", inputs[1], inputs[2]}),
                                 {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256"});
#else
  const auto result = RunProcess(Command({}, {dir / "big", inputs[1], inputs[2]}), {}, [] {
    // 512 << 20 is 536,870,912 bytes, half the size of the file: enough for the tool to start, too
    // little to hold the input.
    const rlimit limit{512 << 20, 512 << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
#endif
  EXPECT_EQ(result.exit_code, 1);
  // The sanitizer adds a warning line of its own before the message.
  EXPECT_TRUE(result.err == "Memory allocation Error\n" || result.err.ends_with("bytes\nMemory allocation Error\n"))
      << result.err;
}

}  // namespace
}  // namespace carcolor
