// carcolor-report, run as a process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "broken_sets.h"
#include "in_memory_report.h"
#include "large_set.h"
#include "process.h"
#include "set_builder.h"
#include "test_files.h"

namespace carcolor {
namespace {

using testing::ReadFile;
using testing::RunProcess;
using testing::SampleInputs;
using testing::SourcePath;
using testing::TempDir;
using testing::WriteFile;

const std::string kTool = CARCOLOR_REPORT_BINARY;

std::vector<std::string> Command(std::vector<std::string> options, const std::vector<std::string>& inputs) {
  options.insert(options.begin(), kTool);
  options.insert(options.end(), inputs.begin(), inputs.end());
  return options;
}

const std::string& SampleReport() {
  static const std::string report = ReadFile(SourcePath("examples/sample-colors.txt"));
  return report;
}

TEST(CarcolorReport, WritesTheSampleReportToStandardOutputOrAFile) {
  TempDir dir;
  const auto to_stdout = RunProcess(Command({}, SampleInputs()));
  EXPECT_EQ(to_stdout.exit_code, 0);
  EXPECT_EQ(to_stdout.out, SampleReport());
  EXPECT_EQ(to_stdout.err, "");

  EXPECT_EQ(RunProcess(Command({"-o", "-"}, SampleInputs())).out, SampleReport());

  WriteFile(dir / "colors.txt", std::string(1000, 'o'));  // longer than the new report
  const auto to_file = RunProcess(Command({"-o", dir / "colors.txt"}, SampleInputs()));
  EXPECT_EQ(to_file.exit_code, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(ReadFile(dir / "colors.txt"), SampleReport());

  EXPECT_EQ(RunProcess(Command({"--output=" + dir / "long.txt"}, SampleInputs())).exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "long.txt"), SampleReport());
}

TEST(CarcolorReport, LargeSetComesOutAsTheCoreWritesIt) {
  // Megabytes of input and output: many buffer flushes, lines across their
  // boundaries, reads into fresh memory.
  TempDir dir;
  const testing::TestSet set = testing::BuildLargeSet({.cars = 16000, .last_car_colours = 300'000});
  const auto inputs = testing::WriteSet(dir, set);
  const auto expected = testing::RunReport(set);
  ASSERT_FALSE(expected.end.walk.inconsistency);
  ASSERT_EQ(expected.lines.size(), 316'000u);

  const auto to_file = RunProcess(Command({"-o", dir / "colors.txt"}, inputs));
  EXPECT_EQ(to_file.exit_code, 0);
  EXPECT_TRUE(ReadFile(dir / "colors.txt") == expected.text);
  const auto to_stdout = RunProcess(Command({}, inputs));
  EXPECT_TRUE(to_stdout.out == expected.text);
}

TEST(CarcolorReport, BadInputLeavesTheOutputUntouched) {
  TempDir dir;
  WriteFile(dir / "wrong", std::string("CCOL0\0\0\0", 8));
  WriteFile(dir / "huge", std::string());
  ASSERT_EQ(::truncate((dir / "huge").c_str(), off_t{1} << 31), 0);
  const auto inputs = SampleInputs();
  struct Case {
    std::vector<std::string> inputs;
    std::string message;
  } const cases[] = {
      {{dir / "missing", inputs[1], inputs[2]}, dir / "missing" + " - File Open Error\n"},
      {{inputs[0], dir.path().string(), inputs[2]}, dir.path().string() + " - File Open Error\n"},
      {{inputs[0], dir / "huge", inputs[2]}, dir / "huge" + " - File Seek Error\n"},
      {{inputs[0], dir / "wrong", inputs[2]}, dir / "wrong" + " - Unknown File Type\n"},
      {{inputs[0], inputs[1], inputs[1]}, inputs[1] + " - Unknown File Type\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WriteFile(dir / "keep.txt", std::string("earlier report"));
    const auto result = RunProcess(Command({"-o", dir / "keep.txt"}, c.inputs));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "earlier report");
  }
}

TEST(CarcolorReport, OutputFailures) {
  TempDir dir;
  const auto create = RunProcess(Command({"-o", dir / "no-such/colors.txt"}, SampleInputs()));
  EXPECT_EQ(create.exit_code, 1);
  EXPECT_EQ(create.err, dir / "no-such/colors.txt" + " - File Create Error\n");

  const auto full = RunProcess(Command({"-o", "/dev/full"}, SampleInputs()));
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.err, "/dev/full - File Write Error\n");

  const auto full_stdout = RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full", kTool, SampleInputs()[0],
                                       SampleInputs()[1], SampleInputs()[2]});
  EXPECT_EQ(full_stdout.exit_code, 1);
  EXPECT_EQ(full_stdout.err, "standard output - File Write Error\n");
}

TEST(CarcolorReport, FileSizeLimitKeepsWhatWasWritten) {
  TempDir dir;
  const auto result = RunProcess(Command({"-o", dir / "colors.txt"}, SampleInputs()), {}, [] {
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, dir / "colors.txt" + " - File Write Error\n");
  EXPECT_EQ(ReadFile(dir / "colors.txt"), SampleReport().substr(0, 100));
}

TEST(CarcolorReport, InconsistentSetKeepsTheLinesBeforeTheBadCar) {
  TempDir dir;
  auto set = testing::BuildSet({"Red"}, {{1, {{0, 0, 0}}, false, "Fine"}, {2, {{0, 0, 0}}, false, "Broken"}});
  testing::PutU16(set.carinfo, 20, 0xFFF0);  // car 2's colour block
  const auto inputs = testing::WriteSet(dir, set);
  const auto result = RunProcess(Command({}, inputs));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "0000 0001    Fine\r\n               00 (R:000 G:000 B:000) Red\r\n");
  EXPECT_EQ(result.err,
            "The carinfo file is inconsistent at car 2 of 2: the car's colour block lies outside the file.\n");
}

TEST(CarcolorReport, HostileSetsGiveTheirMessageAndOnlyCompleteLines) {
  TempDir dir;
  for (const testing::BrokenCase& c : testing::BrokenCases()) {
    SCOPED_TRACE(c.why);
    const auto inputs = testing::WriteSet(dir, c.set);
    const auto result = RunProcess(Command({}, inputs));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message + "\n");
    EXPECT_EQ(testing::CountLines(result.out), c.lines_before);
    EXPECT_TRUE(result.out.empty() || result.out.ends_with("\r\n"));
  }
}

TEST(CarcolorReport, AllocationFailureIsReported) {
  TempDir dir;
  WriteFile(dir / "big", std::string());
  ASSERT_EQ(::truncate((dir / "big").c_str(), off_t{1} << 30), 0);
  const auto inputs = SampleInputs();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator cannot run under an address-space limit.
  const auto result = RunProcess(Command({}, {dir / "big", inputs[1], inputs[2]}),
                                 {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256"});
#else
  const auto result = RunProcess(Command({}, {dir / "big", inputs[1], inputs[2]}), {}, [] {
    const rlimit limit{512 << 20, 512 << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
#endif
  EXPECT_EQ(result.exit_code, 1);
  // The sanitizer adds a warning line of its own before the message.
  EXPECT_TRUE(result.err == "Memory allocation Error\n" || result.err.ends_with("bytes\nMemory allocation Error\n"))
      << result.err;
}

TEST(CarcolorReport, UsageHelpAndVersion) {
  const auto inputs = SampleInputs();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    bool usage_on_stdout, usage_on_stderr;
  } const cases[] = {
      {{}, 2, false, true},
      {{inputs[0], inputs[1]}, 2, false, true},
      {{inputs[0], inputs[1], inputs[2], inputs[2]}, 2, false, true},
      {{"-x", inputs[0], inputs[1], inputs[2]}, 2, false, true},
      {{inputs[0], inputs[1], inputs[2], "-o"}, 2, false, true},
      {{"-f"}, 2, false, true},
      {{"-h"}, 0, true, false},
      {{"--help"}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = RunProcess(Command(c.args, {}));
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out.find("Usage: carcolor-report [-o FILE] [--format FORMAT] COLORTEXT COLORDATA CARINFO") == 0,
              c.usage_on_stdout);
    EXPECT_EQ(result.err.find("Usage: carcolor-report") != std::string::npos, c.usage_on_stderr);
  }
  const auto unknown = RunProcess(Command({"--format=xml"}, inputs));
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.err, "carcolor-report: unknown format \"xml\": use text, html, csv or json\n");
  EXPECT_EQ(unknown.out, "");

  const auto version = RunProcess({kTool, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "carcolor-report " CARCOLOR_VERSION "\n");
}

}  // namespace
}  // namespace carcolor
