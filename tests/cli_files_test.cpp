// carcolor-report and the files it is given as the system has them: standard
// output onto an input, a link put in the output's place while it is opened,
// pipes, devices, write-only files, file systems without locks, failed
// closes. Where the system must misbehave on cue, strace makes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "in_memory_report.h"
#include "large_set.h"
#include "process.h"
#include "test_files.h"
#include "tool.h"
#include "traced.h"

namespace carcolor {
namespace {

using testing::ChildProcess;
using testing::Command;
using testing::CopySample;
using testing::ExpectUnchanged;
using testing::kStrace;
using testing::kTool;
using testing::ReadFile;
using testing::RunProcess;
using testing::SampleInputs;
using testing::SampleReport;
using testing::TempDir;
using testing::TracedEnvironment;
using testing::UnderStrace;
using testing::WithoutPrivileges;
using testing::WriteFile;

const char* const kKinds[] = {"colortext", "colordata", "carinfo"};

// `command` run by a shell that gives it `redirection` (such as ">> FILE").
testing::ProcessResult RunRedirected(const std::vector<std::string>& command, const std::string& redirection,
                                     const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection};
  argv.insert(argv.end(), command.begin(), command.end());
  return RunProcess(argv, extra_env);
}

TEST(CarcolorReportFiles, StandardOutputOntoAnInputIsRefused) {
  TempDir dir;
  const auto inputs = CopySample(dir);
  struct Output {
    std::vector<std::string> options;
    std::string name;  // as the message names it
  } const outputs[] = {
      {{}, "standard output"}, {{"-o", "-"}, "standard output"}, {{"-o", "/dev/stdout"}, "/dev/stdout"}};
  for (std::size_t i = 0; i < 3; ++i) {
    for (const std::string redirection : {">>", "1<>"}) {
      for (const Output& output : outputs) {
        SCOPED_TRACE(::testing::PrintToString(output.options) + " " + redirection + " " + kKinds[i]);
        const auto result = RunRedirected(Command(output.options, inputs), redirection + " '" + inputs[i] + "'");
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, output.name + " is the " + kKinds[i] + " input file; nothing was written\n");
        ExpectUnchanged(inputs);
      }
    }
  }
  // Any other file takes the report as the shell opened it: appended to.
  WriteFile(dir / "log", std::string("earlier\n"));
  const auto appended = RunRedirected(Command({}, inputs), ">> '" + dir / "log" + "'");
  EXPECT_EQ(appended.exit_code, 0) << appended.err;
  EXPECT_EQ(ReadFile(dir / "log"), "earlier\n" + SampleReport());
}

// What a process's file in /proc says, or nothing once the process is gone.
std::string ProcessFile(pid_t process, const std::string& name) {
  const int fd = ::open(("/proc/" + std::to_string(process) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// The child of `parent` that runs the tool, once there is one; the tracer
// starts short-lived children of its own before it.
pid_t ToolUnder(pid_t parent) {
  for (int tries = 0; tries < 5000; ++tries) {
    std::istringstream children(ProcessFile(parent, "task/" + std::to_string(parent) + "/children"));
    for (pid_t child = 0; children >> child;)
      if (ProcessFile(child, "cmdline").starts_with(kTool + std::string(1, '\0'))) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// What `process` is doing in the system: its state ("S (sleeping)", "t
// (tracing stop)") and the call it is in, with that call's arguments.
struct InCall {
  std::string state;
  long number = -1;  // 257, openat, on x86-64
  unsigned long open_flags = 0;
};
InCall CallOf(pid_t process) {
  std::istringstream status(ProcessFile(process, "status"));
  std::istringstream syscall(ProcessFile(process, "syscall"));
  InCall call;
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("State:")) call.state = line;
  std::string directory, path, flags;
  if (syscall >> call.number >> directory >> path >> flags) call.open_flags = std::stoul(flags, nullptr, 16);
  return call;
}

// Whether `process` is held by its tracer at the start of an open for
// writing: openat with O_CREAT and write access in its flags.
bool HeldAtOpenForWriting(pid_t process) {
  const InCall call = CallOf(process);
  return call.state.find("(tracing stop)") != std::string::npos && call.number == 257 &&
         (call.open_flags & 0x40) != 0 && (call.open_flags & 3) != 0;
}

// Whether `process` sleeps in an open, as it does while a pipe's open waits
// for the other end.
bool BlockedInOpen(pid_t process) {
  const InCall call = CallOf(process);
  return call.state.find("(sleeping)") != std::string::npos && call.number == 257;
}

TEST(CarcolorReportFiles, ALinkPutInTheOutputsPlaceWhileItIsOpenedIsRefused) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << kStrace << " is not installed";
  TempDir dir;
  const auto inputs = CopySample(dir);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kKinds[i]);
    const std::string output = dir / "colors.txt";
    WriteFile(output, std::string("an earlier report"));
    // The output's open is held for two seconds; the link goes in meanwhile.
    ChildProcess traced(UnderStrace({"-P", output, "-e", "trace=openat", "-e", "inject=openat:delay_enter=2000000"},
                                    Command({"-o", output}, inputs)),
                        TracedEnvironment());
    const pid_t tool = ToolUnder(traced.pid());
    ASSERT_NE(tool, 0);
    bool held = false;
    for (int tries = 0; tries < 5000 && !held; ++tries) {
      held = HeldAtOpenForWriting(tool);
      if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(held) << "the tool never came to the output's open";
    std::filesystem::remove(output);
    std::filesystem::create_symlink(inputs[i], output);
    const auto result = traced.Wait();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, output + " is the " + kKinds[i] + " input file; nothing was written\n");
    ExpectUnchanged(inputs);
    std::filesystem::remove(output);
  }
}

TEST(CarcolorReportFiles, APipeGetsTheWholeReportOnceItsReaderComesAndAReaderThatLeavesEndsTheTool) {
  TempDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  // The tool waits for its reader, however late: the reader comes once the
  // tool waits in the pipe's open.
  ChildProcess writer(Command({"-o", pipe}, SampleInputs()));
  bool waiting = false;
  for (int tries = 0; tries < 10'000 && !waiting; ++tries) {
    waiting = BlockedInOpen(writer.pid());
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(waiting) << "the tool never came to the pipe's open";
  const auto read = RunProcess({"/usr/bin/timeout", "20", "/bin/cat", pipe});
  const auto written = writer.Wait();
  EXPECT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(read.out, SampleReport());

  // A report much larger than the pipe holds, and a reader that takes ten
  // bytes and goes: the tool ends as a command-line tool does, by the broken
  // pipe's signal, or with the write's failure if it ignores the signal
  // (a shell may start it so). It does not wait on.
  const auto inputs = testing::WriteSet(dir, testing::BuildLargeSet({.cars = 100, .last_car_colours = 50'000}));
  for (const bool ignoring : {false, true}) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-o", pipe}, {"-f", "html", "-o", pipe}}) {
      SCOPED_TRACE(::testing::PrintToString(options) + (ignoring ? " ignoring SIGPIPE" : ""));
      ChildProcess large(Command(options, inputs), {}, [ignoring] {
        if (ignoring) std::signal(SIGPIPE, SIG_IGN);
      });
      {
        std::ifstream reader(pipe, std::ios::binary);
        char ten[10];
        ASSERT_TRUE(reader.read(ten, sizeof ten));
      }
      const auto ended = large.Wait();
      if (ignoring) {
        EXPECT_EQ(ended.exit_code, 1);
        EXPECT_EQ(ended.err, pipe + " - File Write Error: Broken pipe\n");
      } else {
        EXPECT_EQ(ended.signal, SIGPIPE) << "status " << ended.exit_code << ": " << ended.err;
      }
    }
  }
}

TEST(CarcolorReportFiles, DevicesAreNeitherLockedNorEmptied) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes a device of its own";
  TempDir dir;
  // A null device of the test's own, which another program holds: a device
  // is nobody's to hold.
  const std::string device = dir / "null";
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  const int held = ::open(device.c_str(), O_WRONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const auto inputs = testing::WriteSet(dir, testing::BuildLargeSet({.cars = 100, .last_car_colours = 200'000}));
  {
    // Two runs at once into the same device.
    ChildProcess first(Command({"-o", device}, inputs));
    ChildProcess second(Command({"-f", "html", "-o", device}, inputs));
    const auto first_result = first.Wait();
    const auto second_result = second.Wait();
    EXPECT_EQ(first_result.exit_code, 0) << first_result.err;
    EXPECT_EQ(second_result.exit_code, 0) << second_result.err;
  }
  // /dev/stdout where standard output is a file: that file, reopened.
  const auto to_stdout = RunRedirected(Command({"-o", "/dev/stdout"}, SampleInputs()), "> '" + dir / "out" + "'");
  EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  EXPECT_EQ(ReadFile(dir / "out"), SampleReport());
  ::close(held);
}

TEST(CarcolorReportFiles, AWriteOnlyFileIsWritten) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string output = dir / "write-only.txt";
  WriteFile(output, std::string(500, 'x'));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(output.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(output.c_str(), 0200), 0);
  const auto& unprivileged = testing::Unprivileged();
  const auto result = RunProcess(unprivileged.Command({"-o", output}, unprivileged.sample), {}, WithoutPrivileges);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ::chmod(output.c_str(), 0600);
  EXPECT_EQ(ReadFile(output), SampleReport());
}

TEST(CarcolorReportFiles, FileSystemsThatCannotLockAreReadAndWrittenWithoutTheLock) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << kStrace << " is not installed";
  TempDir dir;
  const testing::TestSet set = testing::BuildLargeSet({.cars = 300, .last_car_colours = 3000});
  const auto inputs = testing::WriteSet(dir, set);
  const std::string expected = testing::RunReport(set).text;
  // NFS refuses a file opened for reading its emulated lock (EBADF); others
  // have no locks (ENOLCK) or none of this kind.
  for (const std::string error : {"EBADF", "ENOLCK", "EOPNOTSUPP", "EINVAL"}) {
    SCOPED_TRACE(error);
    const auto to_stdout =
        RunProcess(UnderStrace({"-e", "inject=flock:error=" + error}, Command({}, inputs)), TracedEnvironment());
    EXPECT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_TRUE(testing::SameBytes(to_stdout.out, expected));
    const auto to_file = RunProcess(
        UnderStrace({"-e", "inject=flock:error=" + error}, Command({"-o", dir / "out"}, inputs)), TracedEnvironment());
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_TRUE(testing::SameBytes(ReadFile(dir / "out"), expected));
  }
  // Any other failure of the lock is the open's.
  const auto failed =
      RunProcess(UnderStrace({"-e", "inject=flock:error=EIO"}, Command({}, inputs)), TracedEnvironment());
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err, inputs[0] + " - File Open Error: Input/output error\n");
}

TEST(CarcolorReportFiles, WhatTheSystemRefusesOnTheWaySaysWhy) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << kStrace << " is not installed";
  TempDir dir;
  const auto inputs = CopySample(dir);
  const std::string output = dir / "colors.txt";
  struct Case {
    const char* why;
    std::vector<std::string> strace;
    std::string message;
    bool earlier_kept;
  } const cases[] = {
      {"an input that cannot be read",
       {"-P", inputs[1], "-e", "trace=read", "-e", "inject=read:error=EIO"},
       inputs[1] + " - File Read Error: Input/output error",
       true},
      {"an input that cannot be measured",
       {"-P", inputs[2], "-e", "trace=lseek", "-e", "inject=lseek:error=EIO"},
       inputs[2] + " - File Seek Error: Input/output error",
       true},
      {"an output that cannot be emptied",
       {"-P", output, "-e", "trace=ftruncate", "-e", "inject=ftruncate:error=EIO"},
       output + " - File Create Error: Input/output error",
       true},
      // A write that takes nothing and says nothing: stopped, not retried.
      {"a write that takes nothing",
       {"-P", output, "-e", "trace=write", "-e", "inject=write:retval=0"},
       output + " - File Write Error",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile(output, std::string("an earlier report"));
    const auto result = RunProcess(
        {"/usr/bin/timeout", "60",        kStrace,     "-f",        "-qq", "-o",  "/dev/null", c.strace[0], c.strace[1],
         c.strace[2],        c.strace[3], c.strace[4], c.strace[5], "--",  kTool, "-o",        output,      inputs[0],
         inputs[1],          inputs[2]},
        TracedEnvironment());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message + "\n");
    if (c.earlier_kept) {
      EXPECT_EQ(ReadFile(output), "an earlier report");
    }
  }
}

// A regular file whose end cannot be sought, as some of /proc's, is read to
// its end as a stream is.
TEST(CarcolorReportFiles, AFileWithoutAnEndToSeekIsReadAsAStream) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << kStrace << " is not installed";
  TempDir dir;
  const auto inputs = CopySample(dir);
  for (const char* error : {"EINVAL", "ESPIPE"}) {
    SCOPED_TRACE(error);
    const auto result =
        RunProcess(UnderStrace({"-P", inputs[2], "-e", "trace=lseek", "-e", std::string("inject=lseek:error=") + error},
                               Command({}, inputs)),
                   TracedEnvironment());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, SampleReport());
  }
}

TEST(CarcolorReportFiles, AFailedCloseIsAFailedWrite) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << kStrace << " is not installed";
  TempDir dir;
  const std::string output = dir / "colors.txt";
  const auto to_file = RunProcess(UnderStrace({"-P", output, "-e", "trace=close", "-e", "inject=close:error=EIO"},
                                              Command({"-o", output}, SampleInputs())),
                                  TracedEnvironment());
  EXPECT_EQ(to_file.exit_code, 1);
  EXPECT_EQ(to_file.err, output + " - File Write Error: Input/output error\n");

  // Standard output onto a file is closed and checked too.
  const auto to_stdout = RunRedirected(
      UnderStrace({"-P", output, "-e", "trace=close", "-e", "inject=close:error=EIO"}, Command({}, SampleInputs())),
      "> '" + output + "'", TracedEnvironment());
  EXPECT_EQ(to_stdout.exit_code, 1);
  EXPECT_EQ(to_stdout.err, "standard output - File Write Error: Input/output error\n");
  EXPECT_EQ(ReadFile(output), SampleReport());
}

}  // namespace
}  // namespace carcolor
