// How fast and in how much memory the documents are made, each against the
// floor that the same work cannot go below: in the process (the report's
// writes, its lines, a load) and as the tool runs (every format against cat
// of its own bytes, and its peak memory).
//   carcolor_bench [--tool=PATH] [--diff=PATH] [--patch=PATH] [--rounds=N]
//   carcolor_bench --lines-against=MODULE [--rounds=N]
//   carcolor_bench --write-large-set=DIR
// --tool, --diff and --patch measure another build of carcolor-report,
// carcolor-diff and carcolor-patch as processes, so that builds can be compared in turn in the
// same hour; --rounds sets how many runs of each side make a median.
// --lines-against measures nothing but this build's lines against another
// build's, each from its lines module, in turn in this process. --write-large-set writes the large set's three
// files into DIR as large.* and its changed copy as new.*, and measures
// nothing, for the page's benchmark and for trying a build by hand.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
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
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"
#include "discarding_sink.h"
#include "files/input_file.h"
#include "files/report_file.h"
#include "large_set.h"
#include "platform/program_path.h"

extern char** environ;

namespace {

using carcolor::DocumentKind;

struct Format {
  DocumentKind kind;
  const char* name;
  double target;  // the tool's time against cat's, at most
};
constexpr Format kFormats[] = {{DocumentKind::Text, "text", 1.2},
                               {DocumentKind::Csv, "csv", 2.0},
                               {DocumentKind::Json, "json", 2.0},
                               {DocumentKind::Html, "html", 2.0}};

constexpr double kLoadTarget = 1.05;      // a load against a bare read into fresh memory
constexpr double kLineTarget = 5e-9;      // seconds a colour line, in the process
constexpr double kMemoryTarget = 4;       // MiB above the inputs, at most
constexpr double kDiffTarget = 0.5;       // carcolor-diff against two text reports, at most
constexpr double kDiffMemoryTarget = 8;   // MiB above both sets' inputs, at most
constexpr double kPatchTarget = 1.0;      // carcolor-patch against the text report, at most
constexpr double kPatchMemoryTarget = 8;  // MiB above twice the inputs and the changes, at most

struct Fixture {
  std::string tool = CARCOLOR_REPORT_BINARY;
  std::string diff_tool = CARCOLOR_DIFF_BINARY;
  std::string patch_tool = CARCOLOR_PATCH_BINARY;
  std::string lines_against;  // another build's lines module
  int rounds = 15;
  std::filesystem::path dir;
  std::string text_path, data_path, info_path, big_path, out_path;
  std::string new_text_path, new_data_path, new_info_path;  // the large set as a new release might change it
  std::string changes_path, patched_dir;                    // the comparison of the two, and where it is carried
  std::size_t changes_bytes = 0;
  std::size_t input_bytes = 0, new_input_bytes = 0;
  carcolor::InputFile text, data, info;
  std::string report;                         // the text report, as the tool writes it
  std::map<DocumentKind, std::size_t> sizes;  // of each format's bytes
  std::vector<std::size_t> line_ends;         // where each line of the text report ends
  std::size_t lines = 0;
  std::vector<char> ready;  // touched once, for the bare read
  carcolor::CarSet set() const { return {text.image->view(), data.image->view(), info.image->view()}; }
  std::string ReportPath(const Format& format) const { return (dir / ("report." + std::string(format.name))).string(); }
};

// Writes a file and waits until it is on the disk, so that its write-back
// does not fall into a measurement.
void WriteBytes(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes, 1, size, file) != size || std::fflush(file) != 0 ||
      ::fsync(::fileno(file)) != 0 || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// Takes each piece on its own.
class CollectingSink final : public carcolor::OutputSink {
 public:
  explicit CollectingSink(std::string& bytes, std::vector<std::size_t>* ends = nullptr) : bytes_(bytes), ends_(ends) {}
  bool Write(std::string_view piece) override {
    bytes_.append(piece);
    if (ends_ != nullptr) ends_->push_back(bytes_.size());
    return true;
  }

 private:
  std::string& bytes_;
  std::vector<std::size_t>* ends_;
};

int OpenTruncated(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return fd;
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

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds of each side, round by round.
struct Rounds {
  std::vector<double> first, second;
};

// `first` and `second` in turn, each going first every other round, with
// `settle` (if given) untimed before each.
Rounds InTurnRounds(int rounds, const std::function<void()>& first, const std::function<void()>& second,
                    const std::function<void()>& settle = {}) {
  const auto timed = [&](const std::function<void()>& work) {
    if (settle) settle();
    return SecondsOf(work);
  };
  Rounds seconds;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) seconds.first.push_back(timed(first));
    seconds.second.push_back(timed(second));
    if (round % 2 == 1) seconds.first.push_back(timed(first));
  }
  return seconds;
}

// The same, the median seconds of each.
std::pair<double, double> InTurn(int rounds, const std::function<void()>& first, const std::function<void()>& second,
                                 const std::function<void()>& settle = {}) {
  const Rounds seconds = InTurnRounds(rounds, first, second, settle);
  return {Median(seconds.first), Median(seconds.second)};
}

// 1 and 2. The report written to a file by the process, with one write per
// line as the window writes it, and in batches as the tool writes it.
void ReportToFile(const Fixture& f, std::size_t batch_bytes) {
  const auto written =
      carcolor::WriteReport(f.set(), {}, DocumentKind::Text, carcolor::Destination::File(f.out_path), batch_bytes);
  if (!written.ok()) Fail("the report failed");
}

// 1's floor: the same lines, a bare write each.
void BareLineWrites(const Fixture& f) {
  const int fd = OpenTruncated(f.out_path);
  std::size_t start = 0;
  for (const std::size_t end : f.line_ends) {
    if (::write(fd, f.report.data() + start, end - start) != static_cast<ssize_t>(end - start))
      Fail("a bare write failed");
    start = end;
  }
  ::close(fd);
}

// 2's floor: the whole report in one write from a ready buffer.
void OneWrite(const Fixture& f) {
  const int fd = OpenTruncated(f.out_path);
  if (!WriteAll(fd, f.report.data(), f.report.size())) Fail("the bare write failed");
  ::close(fd);
}

// Before each of them: the earlier output on the disk, so that its
// write-back falls in no measurement.
void SyncOutput(const Fixture& f) {
  const int fd = ::open(f.out_path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0 || ::fsync(fd) != 0) Fail("the output does not sync");
  ::close(fd);
}

// Reads the first `size` bytes of `path` into `buffer`.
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

// 3. Loading the 512 MiB file against a bare read of it into fresh memory
// mapped and provided in one call: in turn, each going first every other
// round, the median of each. What fresh memory costs on a virtual machine
// depends on how long ago it was freed (its host takes back memory freed a
// while ago), so each side runs just after a side freed as much, never after
// an unrelated case.
std::pair<double, double> LoadAgainstFreshRead(const Fixture& f) {
  const std::size_t size = f.ready.size() - 1;
  const auto load = [&] {
    const auto loaded = carcolor::LoadInputFile(f.big_path, carcolor::InputKind::ColorData, f.big_path);
    if (!loaded.ok()) Fail("the big file does not load");
    benchmark::DoNotOptimize(loaded.image->view().file_size());
  };
  const auto read = [&] {
    void* fresh = ::mmap(nullptr, size + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (fresh == MAP_FAILED || !ReadWhole(f.big_path, static_cast<char*>(fresh), size)) Fail("the bare read failed");
    benchmark::DoNotOptimize(fresh);
    ::munmap(fresh, size + 1);
  };
  return InTurn(f.rounds, load, read);
}

// For reference: the bare read into memory that is already there.
double ReadIntoReady(Fixture& f) {
  std::vector<double> seconds;
  for (int round = 0; round < f.rounds; ++round)
    seconds.push_back(SecondsOf([&] {
      if (!ReadWhole(f.big_path, f.ready.data(), f.ready.size() - 1)) Fail("the bare read failed");
    }));
  return Median(seconds);
}

// 4. The text report's lines built in the process, into a sink that takes
// them and does nothing, against copying the same bytes in the same batches:
// in turn, the median of each, seconds a line.
std::pair<double, double> LinesAgainstCopy(const Fixture& f) {
  std::vector<char> batch(carcolor::kBatchBytes);
  const auto lines = [&] {
    DiscardingSink sink(carcolor::kBatchBytes);
    if (!carcolor::WriteDocument(f.set(), DocumentKind::Text, sink).written) Fail("the report failed");
  };
  const auto copy = [&] {
    for (std::size_t at = 0; at < f.report.size(); at += batch.size()) {
      const std::size_t size = std::min(batch.size(), f.report.size() - at);
      std::memcpy(batch.data(), f.report.data() + at, size);
      benchmark::DoNotOptimize(batch.data());
      benchmark::ClobberMemory();
    }
  };
  lines();
  copy();
  std::vector<double> line_seconds, copy_seconds;
  for (int round = 0; round < 4 * f.rounds; ++round) {
    line_seconds.push_back(SecondsOf(lines));
    copy_seconds.push_back(SecondsOf(copy));
  }
  const auto count = static_cast<double>(f.lines);
  return {Median(line_seconds) / count, Median(copy_seconds) / count};
}

// 5 and 6. The tool as a process, writing a format of the large set to a
// file, against cat copying the same bytes to a file: run in turn, each
// going first every other round, the median of each. Both write over an
// earlier output of the same size, as a shell's redirection does. Its peak
// memory, the high-water mark the kernel keeps of it, is read as it exits,
// held there by this process as its tracer: the rusage figure would count
// the pages the child shares with this process until it runs the tool.

// Runs `argv` to its end, its standard output into `stdout_path` if given;
// it is to exit with `status`.
void Run(const std::vector<std::string>& argv, const std::string& stdout_path, int expected_status = 0) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdout_path.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  int status = 0;
  if (spawned == 0) ::waitpid(child, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != expected_status) Fail(argv[0] + " failed");
}

std::vector<std::string> ToolCommand(const Fixture& f, const Format& format) {
  return {f.tool, "-f", format.name, "-o", f.out_path, f.text_path, f.data_path, f.info_path};
}

std::pair<double, double> ToolAgainstCat(const Fixture& f, const Format& format) {
  const std::vector<std::string> tool = ToolCommand(f, format);
  const std::vector<std::string> cat = {"/bin/cat", f.ReportPath(format)};
  const std::string cat_out = f.out_path + ".cat";
  Run(tool, "");
  Run(cat, cat_out);
  const auto seconds = InTurn(
      f.rounds, [&] { Run(tool, ""); }, [&] { Run(cat, cat_out); });
  std::filesystem::remove(cat_out);
  return seconds;
}

std::vector<std::string> DiffCommand(const Fixture& f, const Format& format) {
  return {f.diff_tool,     "-f",
          format.name,     "-o",
          f.out_path,      f.text_path,
          f.data_path,     f.info_path,
          f.new_text_path, f.new_data_path,
          f.new_info_path};
}

// 8. carcolor-diff of the large set and its changed copy against the tool
// writing the text report of each, in turn.
std::pair<double, double> DiffAgainstReports(const Fixture& f, const Format& format) {
  const std::vector<std::string> diff = DiffCommand(f, format);
  const std::vector<std::string> old_report = {f.tool, "-o", f.out_path, f.text_path, f.data_path, f.info_path};
  const std::vector<std::string> new_report = {f.tool,          "-o",           f.out_path, f.new_text_path,
                                               f.new_data_path, f.new_info_path};
  const auto reports = [&] {
    Run(old_report, "");
    Run(new_report, "");
  };
  Run(diff, "", 1);
  reports();
  return InTurn(
      f.rounds, [&] { Run(diff, "", 1); }, reports);
}

std::vector<std::string> PatchCommand(const Fixture& f) {
  return {f.patch_tool, "-o", f.patched_dir, f.text_path, f.data_path, f.info_path, f.changes_path};
}

// 9. carcolor-patch of the large set with the changes of case 8 against the
// tool writing the set's text report, in turn.
std::pair<double, double> PatchAgainstReport(Fixture& f) {
  // This build's comparison, whichever carcolor-diff the other cases time:
  // a patch reads what its own release's carcolor-diff writes.
  Run({CARCOLOR_DIFF_BINARY, "-f", "json", "-o", f.changes_path, f.text_path, f.data_path, f.info_path, f.new_text_path,
       f.new_data_path, f.new_info_path},
      "", 1);
  f.changes_bytes = std::filesystem::file_size(f.changes_path);
  const std::vector<std::string> patch = PatchCommand(f);
  const std::vector<std::string> report = {f.tool, "-o", f.out_path, f.text_path, f.data_path, f.info_path};
  Run(patch, "");
  Run(report, "");
  // The patch syncs its files, and with them whatever the report's last run
  // left to write back: that goes to the disk before each run instead.
  return InTurn(
      f.rounds, [&] { Run(patch, ""); }, [&] { Run(report, ""); }, [&] { SyncOutput(f); });
}

long PeakResident(const std::vector<std::string>& command, int expected_status) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    std::vector<char*> args;
    for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status || peak < 0) Fail(command[0] + " failed");
  return peak;
}

void SetUpLargeSet(Fixture& f) {
  const char* tmp = std::getenv("TMPDIR");
  f.dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("carcolor-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(f.dir);
  f.text_path = (f.dir / "large.cclatain").string();
  f.data_path = (f.dir / "large.carcolor").string();
  f.info_path = (f.dir / "large.carinfo").string();
  f.big_path = (f.dir / "big.carcolor").string();
  f.out_path = (f.dir / "out").string();

  const auto set = carcolor::testing::BuildLargeSet({});
  WriteBytes(f.text_path, set.colortext.data(), set.colortext.size());
  WriteBytes(f.data_path, set.colordata.data(), set.colordata.size());
  WriteBytes(f.info_path, set.carinfo.data(), set.carinfo.size());
  f.input_bytes = set.colortext.size() + set.colordata.size() + set.carinfo.size();
  f.new_text_path = (f.dir / "new.cclatain").string();
  f.new_data_path = (f.dir / "new.carcolor").string();
  f.new_info_path = (f.dir / "new.carinfo").string();
  const auto changed = carcolor::testing::ChangeLargeSet(set, {});
  WriteBytes(f.new_text_path, changed.colortext.data(), changed.colortext.size());
  WriteBytes(f.new_data_path, changed.colordata.data(), changed.colordata.size());
  WriteBytes(f.new_info_path, changed.carinfo.data(), changed.carinfo.size());
  f.new_input_bytes = changed.colortext.size() + changed.colordata.size() + changed.carinfo.size();
  f.changes_path = (f.dir / "changes.json").string();
  f.patched_dir = (f.dir / "patched").string();
  f.text = carcolor::LoadInputFile(f.text_path, carcolor::InputKind::ColorText, f.text_path);
  f.data = carcolor::LoadInputFile(f.data_path, carcolor::InputKind::ColorData, f.data_path);
  f.info = carcolor::LoadInputFile(f.info_path, carcolor::InputKind::CarInfo, f.info_path);
  for (const Format& format : kFormats) {
    std::string bytes;
    const bool text = format.kind == DocumentKind::Text;
    CollectingSink collect(bytes, text ? &f.line_ends : nullptr);
    // Named as the tool names them.
    const carcolor::InputNames names{platform::FileNameOf(f.text_path), platform::FileNameOf(f.data_path),
                                     platform::FileNameOf(f.info_path)};
    if (!carcolor::WriteDocument(f.set(), format.kind, collect, names).written) Fail("the large set does not walk");
    WriteBytes(f.ReportPath(format), bytes.data(), bytes.size());
    f.sizes[format.kind] = bytes.size();
    if (text) f.report = std::move(bytes);
  }
  f.lines = f.line_ends.size();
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

// The large set as large.*, and its changed copy (case 8) as new.*.
void WriteLargeSet(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const auto set = carcolor::testing::BuildLargeSet({});
  const auto changed = carcolor::testing::ChangeLargeSet(set, {});
  for (const auto& [stem, files] : {std::pair{"large", &set}, {"new", &changed}}) {
    WriteBytes((dir / (std::string(stem) + ".cclatain")).string(), files->colortext.data(), files->colortext.size());
    WriteBytes((dir / (std::string(stem) + ".carcolor")).string(), files->colordata.data(), files->colordata.size());
    WriteBytes((dir / (std::string(stem) + ".carinfo")).string(), files->carinfo.data(), files->carinfo.size());
  }
}

// --lines-against: the lines of two builds, each from its module
// (lines_module.cpp) loaded into this process, in turn, each first every
// other round. Each round's ratio is taken on its own: the two sides of a
// round ran within milliseconds of each other, at the same machine speed.
class LinesModule {
 public:
  explicit LinesModule(const std::string& path) : path_(path), handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) Fail(::dlerror());
    open_ = reinterpret_cast<void* (*)(const char*, const char*, const char*)>(::dlsym(handle_, "carcolor_lines_open"));
    write_ = reinterpret_cast<long long (*)(void*)>(::dlsym(handle_, "carcolor_lines_write"));
    close_ = reinterpret_cast<void (*)(void*)>(::dlsym(handle_, "carcolor_lines_close"));
    if (open_ == nullptr || write_ == nullptr || close_ == nullptr) Fail(path + " is not a lines module");
  }
  LinesModule(const LinesModule&) = delete;
  LinesModule& operator=(const LinesModule&) = delete;
  ~LinesModule() {
    if (set_ != nullptr) close_(set_);
    ::dlclose(handle_);
  }
  void Open(const Fixture& f) {
    set_ = open_(f.text_path.c_str(), f.data_path.c_str(), f.info_path.c_str());
    if (set_ == nullptr) Fail(path_ + " does not load the large set");
  }
  long long Write() const {
    const long long written = write_(set_);
    if (written < 0) Fail(path_ + " did not write the report");
    return written;
  }

 private:
  std::string path_;
  void* handle_;
  void* set_ = nullptr;
  void* (*open_)(const char*, const char*, const char*) = nullptr;
  long long (*write_)(void*) = nullptr;
  void (*close_)(void*) = nullptr;
};

// The modules are looked at before the large set is written, so that a
// wrong path leaves nothing behind.
void LinesAgainstBuild(Fixture& f) {
  LinesModule own(CARCOLOR_LINES_MODULE);
  LinesModule other(f.lines_against);
  SetUpLargeSet(f);
  own.Open(f);
  other.Open(f);
  long long own_bytes = own.Write(), other_bytes = other.Write();
  const Rounds seconds = InTurnRounds(
      4 * f.rounds, [&] { own_bytes = own.Write(); }, [&] { other_bytes = other.Write(); });
  std::filesystem::remove_all(f.dir);
  std::vector<double> ratios;
  for (std::size_t round = 0; round < seconds.first.size(); ++round)
    ratios.push_back(seconds.second[round] / seconds.first[round]);
  std::sort(ratios.begin(), ratios.end());
  const auto count = static_cast<double>(f.lines);
  std::printf("text lines of the large set in the process: this build %.2fns a line, %s %.2fns\n",
              Median(seconds.first) / count * 1e9, f.lines_against.c_str(), Median(seconds.second) / count * 1e9);
  std::printf("the other's time over this one's, round by round: median %.3f, quartiles %.3f and %.3f, %zu rounds\n",
              Median(ratios), ratios[ratios.size() / 4], ratios[3 * ratios.size() / 4], ratios.size());
  if (own_bytes != other_bytes)
    std::printf("the two make different documents: %lld bytes against %lld\n", own_bytes, other_bytes);
}

// The options; anything else ends the program with a word on its use.
void ReadOptions(Fixture& f, int argc, char** argv) {
  for (int at = 1; at < argc; ++at) {
    const std::string_view arg = argv[at];
    if (arg.starts_with("--write-large-set=")) {
      WriteLargeSet(std::string(arg.substr(18)));
      std::exit(0);
    } else if (arg.starts_with("--lines-against=")) {
      f.lines_against = std::string(arg.substr(16));
    } else if (arg.starts_with("--tool=")) {
      f.tool = std::string(arg.substr(7));
    } else if (arg.starts_with("--diff=")) {
      f.diff_tool = std::string(arg.substr(7));
    } else if (arg.starts_with("--patch=")) {
      f.patch_tool = std::string(arg.substr(8));
    } else if (arg.starts_with("--rounds=") && std::atoi(arg.substr(9).data()) > 0) {
      f.rounds = std::atoi(arg.substr(9).data());
    } else {
      Fail(
          "usage: carcolor_bench [--tool=PATH] [--diff=PATH] [--patch=PATH] [--rounds=N]\n"
          "       carcolor_bench --lines-against=MODULE [--rounds=N]\n"
          "       carcolor_bench --write-large-set=DIR");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Fixture f;
  ReadOptions(f, argc, argv);
  if (!f.lines_against.empty()) {
    LinesAgainstBuild(f);
    return 0;
  }
  SetUpLargeSet(f);
  std::printf("large set: %zu cars, %zu lines, %zu input bytes; tool %s\n", carcolor::testing::LargeSetSize{}.cars,
              f.lines, f.input_bytes, f.tool.c_str());

  // The lines in the process first, before any process has written files
  // whose write-back would run beside them.
  const auto [line_seconds, copy_seconds] = LinesAgainstCopy(f);
  // The tool as a process next: what the bench allocates and frees for its
  // 512 MiB file is memory that a virtual machine's host takes back, and the
  // processes that come next get it back one fault at a time.
  std::map<DocumentKind, std::pair<double, double>> process_seconds;
  std::map<DocumentKind, long> peaks;
  std::map<DocumentKind, std::pair<double, double>> diff_seconds;
  std::map<DocumentKind, long> diff_peaks;
  for (const Format& format : kFormats) {
    peaks[format.kind] = PeakResident(ToolCommand(f, format), 0);
    process_seconds[format.kind] = ToolAgainstCat(f, format);
  }
  for (const Format& format : kFormats) {
    diff_peaks[format.kind] = PeakResident(DiffCommand(f, format), 1);
    diff_seconds[format.kind] = DiffAgainstReports(f, format);
  }
  const auto [patch_seconds, patch_report_seconds] = PatchAgainstReport(f);
  const long patch_peak = PeakResident(PatchCommand(f), 0);
  SetUpBigFile(f);
  const auto [load_seconds, fresh_read_seconds] = LoadAgainstFreshRead(f);
  const double ready_read_seconds = ReadIntoReady(f);
  // The report to a file in the process, each against its floor in turn. A
  // run of one write per line takes seconds, as long as the machine's
  // phases: as many rounds of it as of the others, or its median is a phase's.
  const auto sync = [&] { SyncOutput(f); };
  const auto [per_line_seconds, bare_lines_seconds] = InTurn(
      f.rounds, [&] { ReportToFile(f, carcolor::OutputSink::kEachPiece); }, [&] { BareLineWrites(f); }, sync);
  const auto [buffered_seconds, one_write_seconds] = InTurn(
      f.rounds, [&] { ReportToFile(f, carcolor::kBatchBytes); }, [&] { OneWrite(f); }, sync);

  std::error_code ignored;
  std::filesystem::remove_all(f.dir, ignored);

  bool all_met = true;
  const auto row = [&](const std::string& what, const std::string& measured, const std::string& floor,
                       const std::string& ratio, const std::string& target, bool met) {
    all_met = all_met && met;
    std::printf("%-56s %11s %11s %8s %7s%s\n", what.c_str(), measured.c_str(), floor.c_str(), ratio.c_str(),
                target.c_str(), met ? "" : "  MISSED");
  };
  const auto format = [](const char* pattern, double value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return std::string(text);
  };
  std::printf("\n%-56s %11s %11s %8s %7s\n", "case", "measured", "floor", "ratio", "target");
  const auto ratio_row = [&](const std::string& what, double measured, double floor, double target) {
    row(what, format("%.2fms", measured * 1e3), format("%.2fms", floor * 1e3), format("%.3f", measured / floor),
        target > 0 ? format("%.2f", target) : "-", target <= 0 || measured / floor <= target);
  };
  ratio_row("1. report, one write per line vs bare per-line writes", per_line_seconds, bare_lines_seconds, 1.10);
  ratio_row("2. buffered report vs one write of a ready buffer", buffered_seconds, one_write_seconds, 1.5);
  ratio_row("3. load of 512 MiB vs bare read into fresh memory", load_seconds, fresh_read_seconds, kLoadTarget);
  // Fresh memory costs what the system makes it cost; reported, no target.
  ratio_row("   for reference: vs bare read into a ready buffer", load_seconds, ready_read_seconds, 0);
  row("4. text lines in the process vs memcpy of their bytes", format("%.2fns", line_seconds * 1e9),
      format("%.2fns", copy_seconds * 1e9), format("%.3f", line_seconds / copy_seconds),
      format("%.0fns", kLineTarget * 1e9), line_seconds <= kLineTarget);
  const double inputs_mib = static_cast<double>(f.input_bytes) / (1 << 20);
  for (const Format& each : kFormats) {
    const auto [tool, cat] = process_seconds[each.kind];
    const std::string size = format("%.0f MB", static_cast<double>(f.sizes[each.kind]) / 1e6);
    row("5. " + std::string(each.name) + " (" + size + "), the tool vs cat of its bytes, to a file",
        format("%.2fms", tool * 1e3), format("%.2fms", cat * 1e3), format("%.3f", tool / cat),
        format("%.2f", each.target), tool / cat <= each.target);
  }
  for (const Format& each : kFormats) {
    const double peak_mib = static_cast<double>(peaks[each.kind]) / (1 << 20);
    row("6. " + std::string(each.name) + ", the tool's peak resident memory vs its inputs", format("%.2fMiB", peak_mib),
        format("%.2fMiB", inputs_mib), format("%+.2fMiB", peak_mib - inputs_mib), format("+%.0fMiB", kMemoryTarget),
        peak_mib <= inputs_mib + kMemoryTarget);
  }
  for (const Format& each : kFormats) {
    const auto [diff, reports] = diff_seconds[each.kind];
    row("8. " + std::string(each.name) + ", carcolor-diff vs the text reports of both sets",
        format("%.2fms", diff * 1e3), format("%.2fms", reports * 1e3), format("%.3f", diff / reports),
        format("%.2f", kDiffTarget), diff / reports <= kDiffTarget);
  }
  const double both_mib = static_cast<double>(f.input_bytes + f.new_input_bytes) / (1 << 20);
  for (const Format& each : kFormats) {
    const double peak_mib = static_cast<double>(diff_peaks[each.kind]) / (1 << 20);
    row("8. " + std::string(each.name) + ", carcolor-diff's peak memory vs both sets' inputs",
        format("%.2fMiB", peak_mib), format("%.2fMiB", both_mib), format("%+.2fMiB", peak_mib - both_mib),
        format("+%.0fMiB", kDiffMemoryTarget), peak_mib <= both_mib + kDiffMemoryTarget);
  }
  row("9. carcolor-patch of the changes of case 8 vs the text report", format("%.2fms", patch_seconds * 1e3),
      format("%.2fms", patch_report_seconds * 1e3), format("%.3f", patch_seconds / patch_report_seconds),
      format("%.2f", kPatchTarget), patch_seconds / patch_report_seconds <= kPatchTarget);
  const double patch_mib = static_cast<double>(patch_peak) / (1 << 20);
  const double patch_floor_mib = (2 * inputs_mib) + static_cast<double>(f.changes_bytes) / (1 << 20);
  row("9. carcolor-patch's peak memory vs twice the inputs and the changes", format("%.2fMiB", patch_mib),
      format("%.2fMiB", patch_floor_mib), format("%+.2fMiB", patch_mib - patch_floor_mib),
      format("+%.0fMiB", kPatchMemoryTarget), patch_mib <= patch_floor_mib + kPatchMemoryTarget);
  std::printf(all_met ? "\nEvery target met.\n" : "\nA target was MISSED.\n");
  return all_met ? 0 : 1;
}
