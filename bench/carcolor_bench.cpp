// Report and load speed, and the command-line tool's peak memory, each
// against the floor that the same work cannot go below.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/load.h"
#include "core/report.h"
#include "large_set.h"

namespace {

struct Fixture {
  std::filesystem::path dir;
  std::string text_path, data_path, info_path, big_path, out_path, report_path;
  std::size_t input_bytes = 0;
  carcolor::LoadResult text, data, info;
  std::string report;                  // the whole report, as one ready buffer
  std::vector<std::size_t> line_ends;  // where each of its lines ends
  std::vector<char> ready;             // touched once, for the bare read
  carcolor::CarSet set() const { return {text.image->view(), data.image->view(), info.image->view()}; }
};
Fixture* fixture = nullptr;

void WriteBytes(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

class CollectingSink final : public carcolor::OutputSink {
 public:
  explicit CollectingSink(Fixture& f) : f_(f) {}
  bool Write(std::string_view line) override {
    f_.report.append(line);
    f_.line_ends.push_back(f_.report.size());
    return true;
  }

 private:
  Fixture& f_;
};

int OpenTruncated(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// 1. One file write per line, as the window writes the report.
void ReportPerLineWrite(benchmark::State& state) {
  for (auto _ : state) {
    const auto written = carcolor::WriteReport(fixture->set(), {}, carcolor::DocumentKind::Text,
                                               carcolor::Destination::File(fixture->out_path), carcolor::kWritePerLine);
    if (!written.ok()) state.SkipWithError("report failed");
  }
}

void FloorPerLineWrite(benchmark::State& state) {
  for (auto _ : state) {
    const int fd = OpenTruncated(fixture->out_path);
    std::size_t start = 0;
    for (const std::size_t end : fixture->line_ends) {
      if (::write(fd, fixture->report.data() + start, end - start) != static_cast<ssize_t>(end - start))
        state.SkipWithError("write failed");
      start = end;
    }
    ::close(fd);
  }
}

// 2. The command-line tool's report, in its batches.
void ReportBuffered(benchmark::State& state) {
  for (auto _ : state) {
    const auto written = carcolor::WriteReport(fixture->set(), {}, carcolor::DocumentKind::Text,
                                               carcolor::Destination::File(fixture->out_path), carcolor::kBatchBytes);
    if (!written.ok()) state.SkipWithError("report failed");
  }
}

void FloorOneBuffer(benchmark::State& state) {
  for (auto _ : state) {
    const int fd = OpenTruncated(fixture->out_path);
    if (!WriteAll(fd, fixture->report.data(), fixture->report.size())) state.SkipWithError("write failed");
    ::close(fd);
  }
}

// 3. A 512 MiB input into a fresh image, against a bare read into fresh
// memory got the cheapest way, and against a bare read into memory that is
// already there.
bool ReadWhole(const std::string& path, char* buffer, std::size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return done == size;
}

void LoadLarge(benchmark::State& state) {
  for (auto _ : state) {
    const auto loaded = carcolor::LoadInput(fixture->big_path, carcolor::InputKind::ColorData);
    if (!loaded.ok()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded.image->view().file_size());
  }
}

void FloorReadFresh(benchmark::State& state) {
  const std::size_t size = fixture->ready.size() - 1;
  for (auto _ : state) {
    void* fresh = ::mmap(nullptr, size + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (fresh == MAP_FAILED || !ReadWhole(fixture->big_path, static_cast<char*>(fresh), size))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(fresh);
    if (fresh != MAP_FAILED) ::munmap(fresh, size + 1);
  }
}

void FloorReadReady(benchmark::State& state) {
  for (auto _ : state) {
    if (!ReadWhole(fixture->big_path, fixture->ready.data(), fixture->ready.size() - 1))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(fixture->ready.data());
  }
}

// 4. Peak resident memory of carcolor-report on the large set, in bytes.
// The kernel's rusage figure would count this process's pages, which the
// child shares until it runs the tool, so the child's own high-water mark is
// read from /proc as it exits, while it is held at its exit by the tracer.
long PeakResidentOfTool() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::execl(CARCOLOR_REPORT_BINARY, "carcolor-report", "-o", fixture->out_path.c_str(), fixture->text_path.c_str(),
            fixture->data_path.c_str(), fixture->info_path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  long peak = -1;
  ::waitpid(child, &status, 0);  // stopped at the exec
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
  ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::FILE* proc = std::fopen(("/proc/" + std::to_string(child) + "/status").c_str(), "r");
      char line[256];
      while (proc != nullptr && std::fgets(line, sizeof line, proc) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) peak *= 1024;
      if (proc != nullptr) std::fclose(proc);
    }
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak < 0) {
    std::fprintf(stderr, "carcolor-report failed on the large set\n");
    std::exit(1);
  }
  return peak;
}

// 5. The tool as a process, from its start to its end, writing the report of
// the large set to a file, against cat copying the same report bytes to a
// file: run in turn, the median of each. Both write over an earlier output
// of the same size, as a shell's redirection does.
double SecondsOfRun(const std::vector<std::string>& argv, const std::string& stdout_path) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (!stdout_path.empty()) {
      const int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
      ::close(out);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::pair<double, double> ToolAgainstCat(const Fixture& f, int rounds) {
  const std::vector<std::string> tool = {
      CARCOLOR_REPORT_BINARY, "-o", f.out_path, f.text_path, f.data_path, f.info_path};
  const std::vector<std::string> cat = {"/bin/cat", f.report_path};
  const std::string cat_out = f.out_path + ".cat";
  SecondsOfRun(tool, "");
  SecondsOfRun(cat, cat_out);
  std::vector<double> tool_seconds, cat_seconds;
  for (int round = 0; round < rounds; ++round) {
    // In turn, each going first every other round.
    if (round % 2 == 0) tool_seconds.push_back(SecondsOfRun(tool, ""));
    cat_seconds.push_back(SecondsOfRun(cat, cat_out));
    if (round % 2 == 1) tool_seconds.push_back(SecondsOfRun(tool, ""));
  }
  return {Median(tool_seconds), Median(cat_seconds)};
}

// Keeps each run's time per iteration, by name, beside the usual output.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the median stands for the case.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      if (!median && medians.contains(run.run_name.function_name)) continue;
      if (median) medians.insert(run.run_name.function_name);
      seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
  std::map<std::string, double> seconds;
  std::set<std::string> medians;
};

void SetUpLargeSet(Fixture& f) {
  const char* tmp = std::getenv("TMPDIR");
  f.dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("carcolor-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(f.dir);
  f.text_path = (f.dir / "large.cclatain").string();
  f.data_path = (f.dir / "large.carcolor").string();
  f.info_path = (f.dir / "large.carinfo").string();
  f.big_path = (f.dir / "big.carcolor").string();
  f.out_path = (f.dir / "colors.txt").string();
  f.report_path = (f.dir / "report.txt").string();

  const auto set = carcolor::testing::BuildLargeSet({});
  WriteBytes(f.text_path, set.colortext.data(), set.colortext.size());
  WriteBytes(f.data_path, set.colordata.data(), set.colordata.size());
  WriteBytes(f.info_path, set.carinfo.data(), set.carinfo.size());
  f.input_bytes = set.colortext.size() + set.colordata.size() + set.carinfo.size();
  f.text = carcolor::LoadInput(f.text_path, carcolor::InputKind::ColorText);
  f.data = carcolor::LoadInput(f.data_path, carcolor::InputKind::ColorData);
  f.info = carcolor::LoadInput(f.info_path, carcolor::InputKind::CarInfo);
  CollectingSink collect(f);
  if (!carcolor::WriteDocument(carcolor::DocumentKind::Text, f.set(), collect, carcolor::kWritePerLine).written) {
    std::fprintf(stderr, "the large set does not walk\n");
    std::exit(1);
  }

  WriteBytes(f.report_path, f.report.data(), f.report.size());
}

void SetUpBigFile(Fixture& f) {
  constexpr std::size_t kBig = std::size_t{512} << 20;
  std::vector<char> big(kBig, 'x');
  std::memcpy(big.data(), "CCOL00\0", 7);
  WriteBytes(f.big_path, big.data(), big.size());
  // The bytes and the terminator. Read once already, so that every page is
  // there and has been written.
  f.ready.assign(kBig + 1, 0);
  ReadWhole(f.big_path, f.ready.data(), kBig);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());  // a flag given later still wins
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  Fixture f;
  fixture = &f;
  SetUpLargeSet(f);
  // The tool as a process first: what the bench allocates and frees for its
  // 512 MiB file is memory that a virtual machine's host takes back, and the
  // next program to ask for large pages has them faulted in again.
  const long peak = PeakResidentOfTool();
  const auto [tool_seconds, cat_seconds] = ToolAgainstCat(f, 21);
  SetUpBigFile(f);
  std::printf("large set: %zu cars, %zu lines, %zu input bytes, report %zu bytes\n",
              carcolor::testing::LargeSetSize{}.cars, f.line_ends.size(), f.input_bytes, f.report.size());

  // Each case against its floor, five times over in random order so that the
  // machine's drift falls on both; the median of the five stands.
  using Case = void (*)(benchmark::State&);
  const std::pair<const char*, Case> cases[] = {
      {"ReportPerLineWrite", ReportPerLineWrite},
      {"FloorPerLineWrite", FloorPerLineWrite},
      {"ReportBuffered", ReportBuffered},
      {"FloorOneBuffer", FloorOneBuffer},
      {"LoadLarge", LoadLarge},
      {"FloorReadFresh", FloorReadFresh},
      {"FloorReadReady", FloorReadReady},
  };
  for (const auto& [name, run] : cases)
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::error_code ignored;
  std::filesystem::remove_all(f.dir, ignored);

  struct Ratio {
    const char* what;
    const char* measured;
    const char* floor;
    double target;
  };
  const Ratio ratios[] = {
      {"report, one write per line vs bare per-line writes", "ReportPerLineWrite", "FloorPerLineWrite", 1.10},
      {"buffered report vs one write of a ready buffer", "ReportBuffered", "FloorOneBuffer", 1.5},
      {"load of 512 MiB vs bare read into fresh memory", "LoadLarge", "FloorReadFresh", 1.05},
  };
  bool all_met = true;
  std::printf("\n%-54s %10s %10s %7s %7s\n", "case", "time", "floor", "ratio", "target");
  for (const Ratio& r : ratios) {
    if (!reporter.seconds.contains(r.measured) || !reporter.seconds.contains(r.floor)) continue;
    const double measured = reporter.seconds[r.measured], floor = reporter.seconds[r.floor];
    const double ratio = measured / floor;
    all_met = all_met && ratio <= r.target;
    std::printf("%-54s %8.2fms %8.2fms %7.3f %7.2f%s\n", r.what, measured * 1e3, floor * 1e3, ratio, r.target,
                ratio <= r.target ? "" : "  MISSED");
  }
  const double process_ratio = tool_seconds / cat_seconds;
  all_met = all_met && process_ratio <= 1.3;
  std::printf("%-54s %8.2fms %8.2fms %7.3f %7.2f%s\n", "carcolor-report process vs cat of its report, to a file",
              tool_seconds * 1e3, cat_seconds * 1e3, process_ratio, 1.3, process_ratio <= 1.3 ? "" : "  MISSED");
  if (reporter.seconds.contains("FloorReadReady"))
    std::printf("%-54s %8.2fms %8.2fms %7.3f %7s\n", "  for reference: vs bare read into a ready buffer",
                reporter.seconds["LoadLarge"] * 1e3, reporter.seconds["FloorReadReady"] * 1e3,
                reporter.seconds["LoadLarge"] / reporter.seconds["FloorReadReady"], "-");
  const double inputs_mib = static_cast<double>(f.input_bytes) / (1 << 20);
  const double peak_mib = static_cast<double>(peak) / (1 << 20);
  all_met = all_met && peak_mib <= inputs_mib + 4;
  std::printf("%-54s %8.2fMiB %7.2fMiB %+6.2fMiB %5s%s\n", "carcolor-report peak resident vs its inputs", peak_mib,
              inputs_mib, peak_mib - inputs_mib, "+4", peak_mib <= inputs_mib + 4 ? "" : "  MISSED");
  return all_met ? 0 : 1;
}
