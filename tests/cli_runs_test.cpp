// carcolor-report as scripts and small systems run it: many runs at once on
// the same files, memory that runs out, inputs that are streams, names that
// would break a message's line.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/shown_name.h"
#include "files/output_file.h"
#include "in_memory_report.h"
#include "large_set.h"
#include "process.h"
#include "test_files.h"
#include "tool.h"

namespace carcolor {
namespace {

using testing::ChildProcess;
using testing::Command;
using testing::ReadFile;
using testing::RunProcess;
using testing::SampleInputs;
using testing::SampleReport;
using testing::TempDir;
using testing::WriteFile;

constexpr DocumentKind kKinds[] = {DocumentKind::Text, DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json};
const char* const kFormats[] = {"text", "html", "csv", "json"};

// A set's document as the tool writes it for the files WriteSet makes.
std::string Expected(const testing::TestSet& set, DocumentKind kind) {
  const testing::TestImages images(set);
  testing::StringSink sink;
  WriteDocument(images.set(), kind, sink, {"t", "d", "i"});
  return sink.Text();
}

TEST(CarcolorReportRuns, ManyRunsReadTheSameInputsAtOnce) {
  TempDir dir;
  const testing::TestSet set = testing::BuildLargeSet({.cars = 2000, .last_car_colours = 100'000});
  const auto inputs = testing::WriteSet(dir, set);
  const std::string expected = Expected(set, DocumentKind::Text);
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (int i = 0; i < 40; ++i)
    runs.push_back(std::make_unique<ChildProcess>(Command({"-o", dir / ("out" + std::to_string(i))}, inputs)));
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const auto result = runs[static_cast<std::size_t>(i)]->Wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(testing::SameBytes(ReadFile(dir / ("out" + std::to_string(i))), expected));
  }
}

TEST(CarcolorReportRuns, RunsIntoOneOutputLeaveOneWholeReportAndTheRestSayWhy) {
  TempDir dir;
  const testing::TestSet set = testing::BuildLargeSet({.cars = 2000, .last_car_colours = 200'000});
  const auto inputs = testing::WriteSet(dir, set);
  const std::string output = dir / "same.txt";
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (int i = 0; i < 20; ++i) runs.push_back(std::make_unique<ChildProcess>(Command({"-o", output}, inputs)));
  int written = 0;
  for (auto& run : runs) {
    const auto result = run->Wait();
    if (result.exit_code == 0) {
      ++written;
      continue;
    }
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, output + " - File Create Error: Held open by another program\n");
  }
  EXPECT_GE(written, 1);
  EXPECT_TRUE(testing::SameBytes(ReadFile(output), Expected(set, DocumentKind::Text)));
}

// Names whose forms grow far past a batch: quotes, which every document but
// the text escapes.
testing::TestSet LongNameSet() {
  std::vector<std::string> names;
  for (int k = 0; k < 40; ++k) names.push_back(std::string(10'000 + k, '"'));
  std::vector<testing::TestCar> cars;
  for (std::uint32_t i = 0; i < 20; ++i) {
    std::vector<testing::TestColour> colours;
    for (std::uint16_t j = 0; j < 10; ++j) colours.push_back({static_cast<std::uint16_t>((i + j) % 40), j, 0});
    cars.push_back({i, colours, i % 2 == 0, std::string(i == 7 ? 300'000 : 10, '&')});
  }
  return testing::BuildSet(names, cars);
}

// The tools as processes under an address-space limit, from one they can
// barely start in up to the second one they run in whole: every run ends
// with "Memory allocation Error" and its status, or writes the whole
// document; the old file is as it was unless a batch of the new one had gone
// out, and then holds whole pieces of it. Every point where a run allocates
// is swept in memory_test; this is the tools' own start and end, and the
// system's own limit.
TEST(CarcolorReportRuns, MemoryThatRunsOutLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot run under an address-space limit";
#endif
  const auto under = [](rlim_t kib) {
    return [kib] {
      const rlimit limit{kib << 10, kib << 10};
      ::setrlimit(RLIMIT_AS, &limit);
    };
  };
  // Below some limit the system cannot even map the program to start it, and
  // ends it with SIGSEGV in its exec: the sweep starts where it starts.
  const auto starts_in = [&](const std::string& tool) {
    rlim_t kib = 256;
    while (RunProcess({tool, "--version"}, {}, under(kib)).exit_code != 0 && kib < 16'000) kib += 64;
    return kib;
  };
  TempDir dir;
  const std::string earlier = "yesterday's report\r\n";
  const testing::LargeSetSize size{.cars = 2'000, .last_car_colours = 100'000};
  const testing::TestSet large = testing::BuildLargeSet(size);
  const testing::TestSet long_names = LongNameSet();
  TempDir old_dir, new_dir;
  const auto old_inputs = testing::WriteSet(old_dir, large);
  testing::TestSet changed = large;
  for (std::size_t j = 0; j < size.last_car_colours; j += 20)
    testing::PutU16(changed.colordata, 8 + 2 * size.cars + 2 * j, static_cast<std::uint16_t>(j % 999 + 1));
  const auto new_inputs = testing::WriteSet(new_dir, changed);
  const auto long_inputs = testing::WriteSet(dir, long_names);
  // The formats differ in what they allocate, which memory_test sweeps;
  // here they differ only in the size of what they write.
  struct Run {
    const char* what;
    std::vector<std::string> inputs;
    const std::string& tool;
    int failure;  // the tool's status when it fails
    std::size_t formats;
  } const runs[] = {{"the report of a large set", old_inputs, testing::kTool, 1, 1},
                    {"the report of long names", long_inputs, testing::kTool, 1, std::size(kKinds)},
                    {"the comparison of two large sets",
                     [&] {
                       std::vector<std::string> both = old_inputs;
                       both.insert(both.end(), new_inputs.begin(), new_inputs.end());
                       return both;
                     }(),
                     testing::kDiff, 2, std::size(kKinds)}};
  for (const Run& run : runs) {
    const rlim_t start_kib = starts_in(run.tool);
    ASSERT_LT(start_kib, rlim_t{16'000}) << run.tool << " does not start in 16 MB";
    for (std::size_t k = 0; k < run.formats; ++k) {
      const std::string output = dir / "old.txt";
      const auto command = [&](std::vector<std::string> options) {
        options.insert(options.begin(), run.tool);
        options.insert(options.end(), run.inputs.begin(), run.inputs.end());
        return options;
      };
      const auto whole = RunProcess(command({"-f", kFormats[k], "-o", output}));
      ASSERT_LE(whole.exit_code, 1) << whole.err;
      const std::string expected = ReadFile(output);
      int complete = 0, out_of_memory = 0, cut = 0;
      for (rlim_t limit_kib = start_kib; limit_kib <= 512'000 && complete < 2;
           limit_kib += std::max<rlim_t>(250, limit_kib / 5)) {
        SCOPED_TRACE(std::string(run.what) + ", " + kFormats[k] + " in " + std::to_string(limit_kib) + " KiB");
        WriteFile(output, earlier);
        const auto result = RunProcess(command({"-f", kFormats[k], "-o", output}), {}, under(limit_kib));
        ASSERT_EQ(result.signal, 0) << "ended by a signal: " << result.err;
        const std::string left = ReadFile(output);
        if (result.exit_code == whole.exit_code && result.err.empty()) {
          ++complete;
          EXPECT_TRUE(testing::SameBytes(left, expected));
          continue;
        }
        ++out_of_memory;
        EXPECT_EQ(result.exit_code, run.failure);
        EXPECT_EQ(result.err, "Memory allocation Error\n");
        // The old file as it was, or some of the new document's whole pieces.
        if (left != earlier) {
          ++cut;
          EXPECT_GE(left.size(), kBatchBytes) << "given up before a batch of the new document went out";
          EXPECT_TRUE(testing::EndsAtAPiece(left, expected, kKinds[k])) << left.size() << " bytes left";
        }
      }
      std::printf("%s, %s: %d complete, %d out of memory, %d of them cut short\n", run.what, kFormats[k], complete,
                  out_of_memory, cut);
      EXPECT_GT(out_of_memory, 0) << "no limit was low enough";
      EXPECT_GT(complete, 0) << "no limit was high enough";
    }
  }
}

TEST(CarcolorReportRuns, StreamsAreReadToTheirEnd) {
  TempDir dir;
  const auto sample = SampleInputs();
  // A process substitution, and standard input fed by a pipe.
  const auto substituted = RunProcess({"/bin/bash", "-c", "exec \"$0\" <(cat \"$1\") <(cat \"$2\") <(cat \"$3\")",
                                       testing::kTool, sample[0], sample[1], sample[2]});
  EXPECT_EQ(substituted.exit_code, 0) << substituted.err;
  EXPECT_EQ(substituted.out, SampleReport());
  const auto piped = RunProcess({"/bin/sh", "-c", "cat \"$1\" | \"$0\" \"$2\" /dev/stdin \"$3\"", testing::kTool,
                                 sample[1], sample[0], sample[2]});
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out, SampleReport());

  // A stream that never ends is refused once it passes the largest input,
  // well within a minute. Reading it takes memory that the sanitizer's
  // allocator otherwise refuses.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const auto endless =
      RunProcess({"/usr/bin/timeout", "-s", "KILL", "60", testing::kTool, "/dev/zero", sample[1], sample[2]},
                 {"ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":max_allocation_size_mb=4096"});
  EXPECT_EQ(endless.exit_code, 1) << "signal " << endless.signal;
  EXPECT_EQ(endless.err, "/dev/zero - File Read Error: more than 2147483647 bytes, the most an input may hold\n");
}

// A stream costs about its size, as a file does: one of 200 MB loads within
// an address-space limit of 1.2 times that above what the tool needs to
// start, and one too large for it is refused as memory that ran out.
TEST(CarcolorReportRuns, AStreamTakesAboutItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot run under an address-space limit";
#endif
  const auto sample = SampleInputs();
  rlim_t start_kib = 256;
  const auto limited = [&](rlim_t kib, std::size_t stream_bytes) {
    // colordata: its signature, a byte, then zeros (no cars); the limit is
    // the tool's alone.
    return RunProcess({"/bin/bash", "-c",
                       "exec 3< <(printf 'CCOL00\\0\\0\\0\\0'; head -c \"$1\" /dev/zero); ulimit -v \"$2\"; "
                       "exec \"$0\" \"$3\" /dev/fd/3 \"$4\"",
                       testing::kTool, std::to_string(stream_bytes), std::to_string(kib), sample[0], sample[2]});
  };
  while (limited(start_kib, 0).exit_code != 0 && start_kib < 16'000) start_kib += 64;
  ASSERT_LT(start_kib, rlim_t{16'000});
  constexpr std::size_t kStream = std::size_t{200} << 20;
  const rlim_t limit_kib = start_kib + kStream / 1024 * 6 / 5;
  const auto fits = limited(limit_kib, kStream);
  EXPECT_EQ(fits.exit_code, 0) << fits.err;
  EXPECT_EQ(fits.out, "");  // colordata of no cars
  const auto too_large = limited(limit_kib, kStream * 3 / 2);
  EXPECT_EQ(too_large.exit_code, 1);
  EXPECT_EQ(too_large.err, "Memory allocation Error\n");
}

// A script may start the tool with its standard input closed: the files it
// opens then take the lowest descriptor, 0, inputs and output alike.
TEST(CarcolorReportRuns, AClosedStandardInputIsNoFailure) {
  TempDir dir;
  const auto sample = SampleInputs();
  const auto run = RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" <&-", testing::kTool, "-o", dir / "colors.txt",
                               sample[0], sample[1], sample[2]});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "colors.txt"), SampleReport());
}

TEST(CarcolorReportRuns, EveryMessageIsOneLineWhateverTheName) {
  TempDir dir;
  const auto sample = SampleInputs();
  const std::string folder = dir.path().string();
  const auto diff = [&](const std::vector<std::string>& old_set) {
    std::vector<std::string> command = {testing::kDiff};
    command.insert(command.end(), old_set.begin(), old_set.end());
    command.insert(command.end(), sample.begin(), sample.end());
    return command;
  };
  struct Case {
    std::vector<std::string> command;
    int status;
    std::string message;
  } const cases[] = {
      {Command({}, {folder + "/two\nlines.ct", sample[1], sample[2]}), 1,
       "'" + folder + "/two'$'\\n''lines.ct' - File Open Error: No such file or directory"},
      {Command({}, {folder + "/\x1b[31mred", sample[1], sample[2]}), 1,
       "'" + folder + "/'$'\\033''[31mred' - File Open Error: No such file or directory"},
      {Command({}, {"", sample[1], sample[2]}), 1, "'' - File Open Error: No such file or directory"},
      {Command({"-o", folder + "/no\tsuch/x"}, sample), 1,
       "'" + folder + "/no'$'\\t''such/x' - File Create Error: No such file or directory"},
      {Command({"-f", "h\ntml"}, sample), 2,
       "carcolor-report: unknown format 'h'$'\\n''tml': use text, html, csv or json"},
      // A C1 control, in UTF-8 and as the one byte some terminals obey, and a
      // byte of no UTF-8, in each tool's messages.
      {Command({}, {sample[0],
                    folder + "/\xc2\x9b"
                             "2J",
                    sample[2]}),
       1, "'" + folder + "/'$'\\302\\233''2J' - File Open Error: No such file or directory"},
      {Command({"-o", folder + "/\x9b"
                               "2J/x"},
               sample),
       1, "'" + folder + "/'$'\\233''2J/x' - File Create Error: No such file or directory"},
      {diff({sample[0], sample[1], folder + "/caf\xe9.ci"}), 2,
       "'" + folder + "/caf'$'\\351''.ci' - File Open Error: No such file or directory"},
      {diff({sample[0],
             folder + "/\x9b"
                      "c",
             sample[2]}),
       2, "'" + folder + "/'$'\\233''c' - File Open Error: No such file or directory"},
      // Any other name as it is.
      {Command({}, {folder + "/it's a \"name\" \xc3\xa9", sample[1], sample[2]}), 1,
       folder + "/it's a \"name\" \xc3\xa9 - File Open Error: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = RunProcess(c.command);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_TRUE(result.err.starts_with(c.message + "\n")) << result.err;
  }
}

TEST(ShownName, QuotesOnlyWhatWouldBreakTheLine) {
  struct Case {
    std::string name, shown;
  } const cases[] = {
      {"plain.ct", "plain.ct"},
      {"a b/it's \"x\"", "a b/it's \"x\""},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"", "''"},
      {"two\nlines.ct", "'two'$'\\n''lines.ct'"},
      {"\nfirst", "''$'\\n''first'"},
      {"last\n", "'last'$'\\n'"},
      {"a\r\n\tb", "'a'$'\\r\\n\\t''b'"},
      {"\x1b[31m", "''$'\\033''[31m'"},
      {"del\x7f", "'del'$'\\177'"},
      {"c1 \xc2\x9b", "'c1 '$'\\302\\233'"},
      {"it's\n", "'it'\\''s'$'\\n'"},
      // Bytes that are not UTF-8: a C1 control of eight bits, a lead without
      // its follower, a follower alone, an overlong form, a surrogate, past
      // U+10FFFF.
      {"\x9b", "''$'\\233'"},
      {"a\x9b[2Jb", "'a'$'\\233''[2Jb'"},
      {"caf\xc3", "'caf'$'\\303'"},
      {"\xc3x", "''$'\\303''x'"},
      {"\x80", "''$'\\200'"},
      {"\xc0\xaf", "''$'\\300\\257'"},
      {"\xed\xa0\x80", "''$'\\355\\240\\200'"},
      {"\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},
      // Other characters as they are, of every length.
      {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x9a\x97\xf4\x8f\xbf\xbf", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x9a\x97\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(console::ShownName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace carcolor
