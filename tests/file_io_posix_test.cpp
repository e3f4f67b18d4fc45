// The run-time file routines where only POSIX can set the scene: pipes,
// signals, a full disk, the file-size limit, large pages.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/write_all.h"
#include "test_files.h"

namespace platform {
namespace {

using carcolor::testing::ReadFile;
using carcolor::testing::TempDir;
using carcolor::testing::TextBytes;
using carcolor::testing::WriteFile;

// A writer that sends its bytes in pieces, pausing between them.
pid_t SlowWriter(int fd, const std::string& text, int pieces, useconds_t pause) {
  // The child gets its own copy of the descriptor, so a caller that wants the reader to see the
  // end of the stream has to close its own write end after this returns.
  const pid_t child = ::fork();
  if (child == 0) {
    // 3000 bytes in 3 pieces gives a step of 1000. A length that does not divide evenly adds a
    // shorter last piece, cut by the min below. The text must be at least as long as the number of
    // pieces, or the step is 0 and the loop makes no headway.
    const std::size_t step = text.size() / static_cast<std::size_t>(pieces);
    for (std::size_t at = 0; at < text.size(); at += step) {
      ::usleep(pause);
      // Leaving through _exit keeps the child from running the test program's exit handlers or
      // flushing the stream buffers it copied.
      if (::write(fd, text.data() + at, std::min(step, text.size() - at)) < 0) ::_exit(1);
    }
    ::_exit(0);
  }
  return child;
}

// An empty handler is enough to make a blocked read return EINTR. Ignoring the signal would not
// interrupt the read, and the default action of SIGALRM would end the process.
void NoteSignal(int) {}

TEST(Read, CompletesShortAndInterruptedReads) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const std::string text(3000, 'x');
  const pid_t writer = SlowWriter(pipe_fds[1], text, 3, 100'000);
  ::close(pipe_fds[1]);

  // An alarm without SA_RESTART interrupts the blocked read.
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  struct sigaction previous {};
  ::sigaction(SIGALRM, &action, &previous);
  // First after 30 ms, then again at the same interval. The pieces come about 100 ms apart, so
  // several alarms fall into the wait for one piece.
  itimerval timer{{0, 30'000}, {0, 30'000}};
  ::setitimer(ITIMER_REAL, &timer, nullptr);

  // Larger than the 3000 bytes sent, so a full buffer cannot be what ends the read.
  std::vector<std::byte> buffer(4000);
  const std::int32_t got = Read(pipe_fds[0], buffer);

  // A zero timer disarms the alarm. This comes before the old action is restored, because a late
  // alarm would otherwise meet that action.
  timer = {};
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_EQ(got, 3000);  // every piece, then the end of the stream
}

TEST(WriteAll, SendsAnyLengthInPiecesTheSystemTakesAndGoesOnAfterAShortWrite) {
  // 5 GiB of address space that is never touched: the writes below do not
  // read what they are given.
  const std::size_t size = std::size_t{5} << 30;
  void* block = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  const std::span<const std::byte> bytes(static_cast<const std::byte*>(block), size);
  struct Case {
    const char* why;
    std::int64_t most;       // the most the system takes in one call, as Linux takes 0x7FFFF000
    std::size_t stop_after;  // calls before the system takes nothing
    // What WriteAll has to return. Of 5368709120 bytes, two calls take 2147479552 each and leave
    // 1073750016. The second case stops there with 4294959104 written, which also needs pieces of
    // at least 0x7FFFF000 bytes.
    std::size_t written;
  } const cases[] = {
      {"all of it, in short writes", 0x7FFFF000, SIZE_MAX, size},
      {"a write that takes nothing ends it", 0x7FFFF000, 2, 2 * std::size_t{0x7FFFF000}},
      {"nothing at all", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::size_t> asked;
    std::size_t next = 0;  // where the next piece should start
    bool in_order = true;
    // Stands in for the system call: it takes up to c.most bytes of the piece and reports how
    // many, without touching the memory.
    const std::size_t written = WriteAll(bytes, [&](std::span<const std::byte> piece) -> std::int64_t {
      // After a short write the next piece must start at the first byte not taken, not at the end
      // of the piece that was offered.
      in_order &= piece.data() == bytes.data() + next;
      asked.push_back(piece.size());
      // The current call is already counted in asked, so with stop_after 2 the first two calls
      // take bytes and the third returns 0.
      if (asked.size() > c.stop_after) return 0;
      const auto taken =
          static_cast<std::size_t>(std::min<std::int64_t>(c.most, static_cast<std::int64_t>(piece.size())));
      next += taken;
      return static_cast<std::int64_t>(taken);
    });
    EXPECT_EQ(written, c.written);
    EXPECT_TRUE(in_order);
    for (const std::size_t piece : asked) EXPECT_LE(piece, std::size_t{0x7FFFFFFF});
  }
  // Through the system's own call: more than a signed 32-bit count at once.
  File null(OpenForWriting("/dev/null"));
  ASSERT_TRUE(null.IsOpen());
  // Linux moves at most 0x7FFFF000 bytes in one write, so the full 5 GiB can only be the sum of
  // several calls.
  EXPECT_EQ(Write(null.Handle(), bytes), static_cast<std::int64_t>(size));
  ::munmap(block, size);
}

TEST(IdentityOf, PipesAndDevicesHaveNone) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(IdentityOf(fds[0]));
  EXPECT_TRUE(IsStream(fds[0]));
  ::close(fds[0]);
  ::close(fds[1]);
  File null(OpenForReading("/dev/null"));
  ASSERT_TRUE(null.IsOpen());
  EXPECT_FALSE(IdentityOf(null.Handle()));
  EXPECT_TRUE(IsStream(null.Handle()));
  TempDir dir;
  WriteFile(dir / "file", std::string("abc"));
  File file(OpenForReading(dir / "file"));
  EXPECT_TRUE(IdentityOf(file.Handle()));
  EXPECT_FALSE(IsStream(file.Handle()));
}

TEST(Write, ReportsWhatAFullDiskTook) {
  File full(OpenForWriting("/dev/full"));
  ASSERT_TRUE(full.IsOpen());
  // /dev/full refuses the very first byte, so the result is -1 and not a count of 0.
  EXPECT_EQ(Write(full.Handle(), TextBytes("line\r\n")), -1);
}

TEST(Write, ReturnsThePartWrittenBelowTheFileSizeLimit) {
  TempDir dir;
  const std::string path = dir / "limited";
  const pid_t child = ::fork();
  if (child == 0) {
    // Set in a child because the limit holds for the whole process, and an unprivileged process
    // cannot raise its hard limit again.
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    File file(OpenForWriting(path));
    // The limit cuts 150 bytes to 100, and that count is returned even though the rest could not
    // be written.
    const std::int64_t first = Write(file.Handle(), TextBytes(std::string(150, 'a')));
    // The file now stands at its limit, so no byte fits and the result is -1. The kernel also
    // raises SIGXFSZ here, whose default action ends the process; the parent's WIFEXITED check
    // shows that it did not.
    const std::int64_t second = Write(file.Handle(), TextBytes("b"));
    ::_exit(first == 100 && second == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), std::string(100, 'a'));
}

// A child that holds `path` open for writing for `hold`, then lets it go and
// lingers.
pid_t HoldFor(const std::string& path, std::chrono::milliseconds hold, int ready_fd) {
  const pid_t child = ::fork();
  if (child == 0) {
    const FileHandle held = OpenForWriting(path);
    const char ready = held >= 0 ? 'y' : 'n';
    // The byte tells the parent that the open has been tried and whether it worked, so the parent
    // does not race with it.
    if (::write(ready_fd, &ready, 1) != 1) ::_exit(1);
    std::this_thread::sleep_for(hold);
    Close(held);
    // The child outlives its hold by 300 ms, so a reader that gets in owes it to Close and not to
    // the end of the process.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::_exit(0);
  }
  return child;
}

TEST(OpenForReading, WaitsOutALockThatIsLetGoAMomentLater) {
  TempDir dir;
  WriteFile(dir / "shared", std::string("abc"));
  struct Case {
    // 5 ms is within the time OpenForReading keeps trying; 250 ms is beyond it.
    std::chrono::milliseconds hold;
    bool opens;
  } const cases[] = {{std::chrono::milliseconds(5), true}, {std::chrono::milliseconds(250), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold.count());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = HoldFor(dir / "shared", c.hold, ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    File file(OpenForReading(dir / "shared"));
    EXPECT_EQ(file.IsOpen(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(LastFailureReason(), "Held open by another program");
    }
    int status = 0;
    ::waitpid(holder, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

TEST(LastFailureReason, SaysWhyTheSystemRefused) {
  TempDir dir;
  WriteFile(dir / "held", std::string("abc"));
  const File holder(OpenForWriting(dir / "held"));
  ASSERT_TRUE(holder.IsOpen());
  WriteFile(dir / "locked-out", std::string("abc"));
  ::chmod((dir / "locked-out").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads whatever the mode says

  struct Case {
    const char* what;
    // Runs the failing call when the loop reaches it, so that the reason is read right afterwards.
    std::function<bool()> fails;
    std::string reason;
  } const cases[] = {
      {"missing file", [&] { return OpenForReading(dir / "missing") < 0; }, "No such file or directory"},
      {"directory", [&] { return OpenForReading(dir.path().string()) < 0; }, "Is a directory"},
      {"held file", [&] { return OpenForReading(dir / "held") < 0; }, "Held open by another program"},
      {"missing folder", [&] { return OpenForWriting(dir / "no-such/x") < 0; }, "No such file or directory"},
      {"full disk",
       [&] {
         // This File goes out of scope before the reason is read, so closing it must not disturb
         // the reason.
         File full(OpenForWriting("/dev/full"));
         return Write(full.Handle(), TextBytes("x")) < 0;
       },
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(LastFailureReason(), c.reason);
  }
  if (!root) {
    EXPECT_LT(OpenForReading(dir / "locked-out"), 0);
    EXPECT_EQ(LastFailureReason(), "Permission denied");
  }
}

// Whether the mapping that holds `address` may be made of large pages, from
// the kernel's own account of this process's memory.
std::optional<bool> LargePagesEligible(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    // A mapping starts with a line such as 7f0000000000-7f0000400000 and its attributes follow on
    // lines of their own. An attribute name can begin with a hex digit, as AnonHugePages does, so
    // the dash is checked too.
    if (fields >> std::hex >> start >> dash >> end && dash == '-') {
      // The end address is the first one past the mapping, hence the strict comparison.
      inside = start <= at && at < end;
    } else if (inside && line.rfind("THPeligible:", 0) == 0) {
      return line.find('1') != std::string::npos;
    }
  }
  // Either no mapping holds the address or the kernel does not report the attribute; the
  // comparison with true then fails.
  return std::nullopt;
}

TEST(AllocatePages, LargeBufferMayBeMadeOfLargePagesWhereTheSystemHasThem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address sanitizer every buffer comes from the heap";
#endif
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  // The kernel puts brackets around the mode in force, as in "always [madvise] never", so the bare
  // word would match too often.
  if (!std::getline(setting, modes) || modes.find("[never]") != std::string::npos)
    GTEST_SKIP() << "this system has no large pages for programs";
  const Pages large = AllocatePages(std::size_t{3} << 20);
  ASSERT_NE(large.data, nullptr);
  // 3 MiB is rounded up to whole pages of 2 MiB, which makes 4 MiB.
  EXPECT_EQ(large.mapped, std::size_t{4} << 20);
  EXPECT_EQ(LargePagesEligible(large.data), true);
  // A large page can only back memory that starts on a 2 MiB boundary.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data) % (std::uintptr_t{2} << 20), 0u);
  FreePages(large);
  // Small buffers are the heap's.
  EXPECT_EQ(AllocatePages(4096).data, nullptr);
}

}  // namespace
}  // namespace platform
