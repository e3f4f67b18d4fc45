// Memory that runs out at every point where a run of the tools allocates:
// the run from three or six paths to a document, with -o over an old file,
// its allocations counted, then run again once for each of them with every
// allocation from that one on failing, as they do once a process reaches
// its limit. Each run ends as the tools end it, with "Memory allocation
// Error", and leaves the old file as it was when nothing of the new document
// had gone out, or whole pieces of it after its first batch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "files/diff_file.h"
#include "files/patch_file.h"
#include "files/report_file.h"
#include "in_memory_report.h"
#include "large_set.h"
#include "test_files.h"

namespace {

std::int64_t allocations = 0;   // since the run began
std::int64_t failing_from = 0;  // the first allocation of a run to fail, counting from 1; 0 for none

bool Fails() {
  ++allocations;
  return failing_from > 0 && allocations >= failing_from;
}

}  // namespace

// These replace the program's own, which the compiler cannot see: a block
// from malloc given back with free is no mismatch here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (Fails()) throw std::bad_alloc();
  if (void* block = std::malloc(size > 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Fails() ? nullptr : std::malloc(size > 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return ::operator new(size, nothrow);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

namespace carcolor {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr DocumentKind kKinds[] = {DocumentKind::Text, DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json};
const char* const kFormats[] = {"text", "html", "csv", "json"};

struct RunEnd {
  bool out_of_memory = false;  // as the tools end it: the outcome, or what was thrown past it
  std::string message;
  std::int64_t allocations = 0;
};

// Runs `run()`, which gives an Outcome, with every allocation from the
// `fail_from`th on failing (0: none).
template <class Run>
RunEnd RunFailingFrom(std::int64_t fail_from, Run&& run) {
  RunEnd end;
  allocations = 0;
  failing_from = fail_from;
  try {
    const Outcome outcome = run();
    failing_from = 0;
    end.out_of_memory = outcome.failure == Failure::Allocation;
    end.message = outcome.Text();
  } catch (const std::bad_alloc&) {
    failing_from = 0;
    end.out_of_memory = true;
    end.message = "Memory allocation Error";
  }
  end.allocations = allocations;
  return end;
}

// The allocations a sweep fails from: each of the first thousand, where
// every point of the code that allocates has come by, then the later ones
// more and more sparsely (a document's pieces repeat the same points). The
// sanitizer's build, unoptimised, takes a run a hundred times as long: it
// fails fewer, each of the first hundred, then some of the rest.
std::vector<std::int64_t> FailingPoints(std::int64_t allocations) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::int64_t kEach = 100, kThen = 5;
#else
  constexpr std::int64_t kEach = 1000, kThen = 20;
#endif
  std::vector<std::int64_t> points;
  for (std::int64_t point = 1; point <= allocations; point += point <= kEach ? 1 : point / kThen)
    points.push_back(point);
  return points;
}

// Every allocation of a run into `output` failing in turn, for each format;
// how many of the runs failed after the document's first batch went out.
template <class Run>
int SweepEveryAllocation(const std::string& what, const std::string& output, Run&& run) {
  const std::string earlier = "yesterday's report\r\n";
  int cut = 0;
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    SCOPED_TRACE(what + ", " + kFormats[k]);
    WriteFile(output, earlier);
    const RunEnd whole = RunFailingFrom(0, [&] { return run(kKinds[k]); });
    EXPECT_EQ(whole.message, "");
    if (!whole.message.empty()) continue;
    const std::string expected = ReadFile(output);
    EXPECT_GT(expected.size(), kBatchBytes) << "the document should take more than a batch";
    int kept = 0;
    for (const std::int64_t failing : FailingPoints(whole.allocations)) {
      SCOPED_TRACE("allocations failing from " + std::to_string(failing) + " of " + std::to_string(whole.allocations));
      WriteFile(output, earlier);
      const RunEnd end = RunFailingFrom(failing, [&] { return run(kKinds[k]); });
      const std::string left = ReadFile(output);
      if (!end.out_of_memory) {
        // Only an allocation the run can do without.
        EXPECT_EQ(end.message, "");
        EXPECT_TRUE(testing::SameBytes(left, expected));
        continue;
      }
      EXPECT_EQ(end.message, "Memory allocation Error");
      if (left == earlier) {
        ++kept;
        continue;
      }
      ++cut;
      EXPECT_GE(left.size(), kBatchBytes) << "the old file was given up before a batch of the new one was ready";
      EXPECT_TRUE(testing::EndsAtAPiece(left, expected, kKinds[k])) << left.size() << " bytes left";
    }
    EXPECT_GT(kept, 0);
  }
  return cut;
}

// A set whose documents take a few batches, every file small enough for
// the heap; and another like it with a name and colours changed.
testing::TestSet ManyColours(bool changed) {
  testing::TestSet set = testing::BuildLargeSet({.cars = 300, .last_car_colours = 20'000, .colour_names = 40});
  if (changed) {
    for (std::size_t j = 0; j < 20'000; j += 4) testing::PutU16(set.colordata, 8 + 2 * 300 + 2 * j, 39);
  }
  return set;
}

// Cars with long names and long colour names, whose forms fill a few
// batches; the last car's name is longer than the documents' buffer has
// grown to by then.
testing::TestSet LongNames(bool changed) {
  std::vector<testing::TestCar> cars;
  for (std::uint32_t i = 0; i < 11; ++i) {
    std::vector<testing::TestColour> colours;
    for (std::uint16_t j = 0; j < 10; ++j) colours.push_back({static_cast<std::uint16_t>((i + j) % 2), j, 0});
    cars.push_back(
        {i, colours, false, std::string(i == 10 ? 700'000 : 4000 + 100 * i, changed && i % 2 == 0 ? '"' : '&')});
  }
  return testing::BuildSet({std::string(5000, '<'), "Red"}, cars);
}

TEST(MemoryRunsOut, AtEveryAllocationOfAReportInEveryFormat) {
  TempDir dir;
  int cut = 0;
  for (const auto& [what, set] : {std::pair{"many colours", ManyColours(false)}, {"long names", LongNames(false)}}) {
    const auto inputs = testing::WriteSet(dir, set);
    ReportRequest request;
    for (std::size_t i = 0; i < 3; ++i) request.inputs[i] = inputs[i];
    request.output = Destination::File(dir / "old.txt");
    cut += SweepEveryAllocation(what, dir / "old.txt", [&](DocumentKind kind) {
      request.kind = kind;
      return MakeReport(request);
    });
  }
  EXPECT_GT(cut, 0) << "no allocation failed after a document's first batch";
}

// The comparison of two sets' files.
DiffRequest DiffOf(const std::vector<std::string>& old_inputs, const std::vector<std::string>& new_inputs) {
  DiffRequest request;
  for (std::size_t i = 0; i < 3; ++i) {
    request.old_inputs[i] = old_inputs[i];
    request.new_inputs[i] = new_inputs[i];
  }
  return request;
}

TEST(MemoryRunsOut, AtEveryAllocationOfAComparisonInEveryFormat) {
  TempDir dir;
  int cut = 0;
  for (const auto& [what, make] : {std::pair{"many colours", &ManyColours}, {"long names", &LongNames}}) {
    TempDir old_dir, new_dir;
    DiffRequest request = DiffOf(testing::WriteSet(old_dir, make(false)), testing::WriteSet(new_dir, make(true)));
    request.output = Destination::File(dir / "old.txt");
    cut += SweepEveryAllocation(what, dir / "old.txt", [&](DocumentKind kind) {
      request.kind = kind;
      return MakeDiff(request);
    });
  }
  EXPECT_GT(cut, 0) << "no allocation failed after a document's first batch";
}

// A patch writes nothing before all is ready, so memory that runs out at any
// point leaves the folder as it was: here, not made at all.
TEST(MemoryRunsOut, AtEveryAllocationOfAPatch) {
  TempDir dir;
  for (const auto& [what, make] : {std::pair{"many colours", &ManyColours}, {"long names", &LongNames}}) {
    SCOPED_TRACE(what);
    TempDir old_dir, new_dir;
    const auto old_inputs = testing::WriteSet(old_dir, make(false));
    const auto new_inputs = testing::WriteSet(new_dir, make(true));
    DiffRequest diff = DiffOf(old_inputs, new_inputs);
    diff.kind = DocumentKind::Json;
    diff.output = Destination::File(dir / "changes.json");
    ASSERT_EQ(MakeDiff(diff).Text(), "");

    PatchRequest request;
    for (std::size_t i = 0; i < 3; ++i) request.inputs[i] = old_inputs[i];
    request.changes = dir / "changes.json";
    const std::string folder = dir / "patched";
    request.folder = folder;
    const RunEnd whole = RunFailingFrom(0, [&] { return MakePatch(request); });
    ASSERT_EQ(whole.message, "");
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(testing::SameBytes(ReadFile(folder + "/" + std::filesystem::path(new_inputs[i]).filename().string()),
                                     ReadFile(new_inputs[i])));
    }
    std::filesystem::remove_all(folder);
    for (const std::int64_t failing : FailingPoints(whole.allocations)) {
      SCOPED_TRACE("allocations failing from " + std::to_string(failing) + " of " + std::to_string(whole.allocations));
      const RunEnd end = RunFailingFrom(failing, [&] { return MakePatch(request); });
      if (!end.out_of_memory) {
        EXPECT_EQ(end.message, "");
        std::filesystem::remove_all(folder);
        continue;
      }
      EXPECT_EQ(end.message, "Memory allocation Error");
      EXPECT_FALSE(std::filesystem::exists(folder));
      std::filesystem::remove_all(folder);
    }
  }
}

}  // namespace
}  // namespace carcolor
