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

// Whether `text` is `document` cut after one of its pieces: a line of the
// text report or the CSV, a car's head or a colour of the page and JSON.
bool EndsAtAPiece(const std::string& text, const std::string& document, DocumentKind kind) {
  if (!document.starts_with(text)) return false;
  if (text.size() == document.size()) return true;
  switch (kind) {
    case DocumentKind::Text:
    case DocumentKind::Csv: return text.ends_with("\r\n");
    case DocumentKind::Json: return text.ends_with("}") || text.ends_with("[");
    case DocumentKind::Html: return text.ends_with("\n");
  }
  return false;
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
    cars.push_back({i, colours, i % 2 == 0, std::string(i == 7 ? 2'000'000 : 10, '&')});
  }
  return testing::BuildSet(names, cars);
}

TEST(CarcolorReportRuns, MemoryThatRunsOutLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot run under an address-space limit";
#endif
  // Below some limit the system cannot even map the program to start it, and
  // ends it with SIGSEGV in its exec: the sweep starts where it starts.
  rlim_t start_kib = 256;
  const auto under = [](rlim_t kib) {
    return [kib] {
      const rlimit limit{kib << 10, kib << 10};
      ::setrlimit(RLIMIT_AS, &limit);
    };
  };
  while (RunProcess({testing::kTool, "--version"}, {}, under(start_kib)).exit_code != 0) {
    start_kib += 64;
    ASSERT_LT(start_kib, rlim_t{16'000}) << "the tool does not start in 16 MB";
  }
  TempDir dir;
  const std::string earlier = "yesterday's report\r\n";
  const std::pair<const char*, testing::TestSet> sets[] = {
      {"the large set", testing::BuildLargeSet({.cars = 16'000, .last_car_colours = 100'000})},
      {"long names", LongNameSet()}};
  for (const auto& [what, set] : sets) {
    const auto inputs = testing::WriteSet(dir, set);
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      const std::string expected = Expected(set, kKinds[k]);
      int complete = 0, out_of_memory = 0, cut = 0;
      // From a limit the tool can barely start in up to the second one it runs
      // in whole.
      for (rlim_t limit_kib = start_kib; limit_kib <= 256'000 && complete < 2;
           limit_kib += std::max<rlim_t>(250, limit_kib / 8)) {
        SCOPED_TRACE(std::string(what) + ", " + kFormats[k] + " in " + std::to_string(limit_kib) + " KiB");
        const std::string output = dir / "old.txt";
        WriteFile(output, earlier);
        const auto result = RunProcess(Command({"-f", kFormats[k], "-o", output}, inputs), {}, under(limit_kib));
        ASSERT_EQ(result.signal, 0) << "ended by a signal: " << result.err;
        const std::string left = ReadFile(output);
        if (result.exit_code == 0) {
          ++complete;
          EXPECT_TRUE(testing::SameBytes(left, expected));
          continue;
        }
        ++out_of_memory;
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, "Memory allocation Error\n");
        // The old file as it was, or some of the new document's whole pieces.
        if (left != earlier) {
          ++cut;
          EXPECT_FALSE(left.empty()) << "emptied, and nothing written";
          EXPECT_TRUE(EndsAtAPiece(left, expected, kKinds[k])) << left.size() << " bytes left";
        }
      }
      std::printf("%s, %s: %d complete, %d out of memory, %d of them cut short\n", what, kFormats[k], complete,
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
  struct Case {
    std::vector<std::string> command;
    std::string message;
  } const cases[] = {
      {Command({}, {folder + "/two\nlines.ct", sample[1], sample[2]}),
       "'" + folder + "/two'$'\\n''lines.ct' - File Open Error: No such file or directory"},
      {Command({}, {folder + "/\x1b[31mred", sample[1], sample[2]}),
       "'" + folder + "/'$'\\033''[31mred' - File Open Error: No such file or directory"},
      {Command({}, {"", sample[1], sample[2]}), "'' - File Open Error: No such file or directory"},
      {Command({"-o", folder + "/no\tsuch/x"}, sample),
       "'" + folder + "/no'$'\\t''such/x' - File Create Error: No such file or directory"},
      {Command({"-f", "h\ntml"}, sample),
       "carcolor-report: unknown format 'h'$'\\n''tml': use text, html, csv or json"},
      // Any other name as it is.
      {Command({}, {folder + "/it's a \"name\" é", sample[1], sample[2]}),
       folder + "/it's a \"name\" é - File Open Error: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = RunProcess(c.command);
    EXPECT_EQ(result.exit_code, c.message.starts_with("carcolor-report:") ? 2 : 1);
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(console::ShownName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace carcolor
