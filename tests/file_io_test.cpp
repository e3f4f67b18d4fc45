#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "test_files.h"

namespace rtl {
namespace {

using carcolor::testing::ReadFile;
using carcolor::testing::TempDir;
using carcolor::testing::WriteFile;

std::span<const std::byte> Bytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(FileOpen, FailsForWhatIsNotAnOpenableFile) {
  TempDir dir;
  WriteFile(dir / "plain", std::string("abc"));
  EXPECT_GE(File(FileOpen((dir / "plain").c_str(), kOpenRead)).Handle(), 0);
  EXPECT_LT(FileOpen((dir / "missing").c_str(), kOpenRead), 0);
  EXPECT_LT(FileOpen(dir.path().c_str(), kOpenRead), 0);
  EXPECT_LT(FileOpen((dir / "plain").c_str(), 1), 0);  // only mode 0 exists
}

TEST(FileOpen, FileHeldByAnotherOpenerIsNotShared) {
  TempDir dir;
  WriteFile(dir / "held", std::string("abc"));
  {
    File holder(FileOpen((dir / "held").c_str(), kOpenRead));
    ASSERT_TRUE(holder.IsOpen());
    EXPECT_LT(FileOpen((dir / "held").c_str(), kOpenRead), 0);
    EXPECT_LT(FileCreate((dir / "held").c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "held"), "abc");  // the refused create emptied nothing
  }
  File again(FileOpen((dir / "held").c_str(), kOpenRead));
  EXPECT_TRUE(again.IsOpen());
}

TEST(FileCreate, EmptiesAnExistingFileAndCreatesAMissingOne) {
  TempDir dir;
  WriteFile(dir / "old", std::string("a much longer earlier content"));
  {
    File file(FileCreate((dir / "old").c_str()));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(FileWrite(file.Handle(), Bytes("new")), 3);
  }
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  File created(FileCreate((dir / "fresh").c_str()));
  EXPECT_TRUE(created.IsOpen());
  EXPECT_LT(FileCreate((dir / "no-such-dir/x").c_str()), 0);
  EXPECT_LT(FileCreate(dir.path().c_str()), 0);
}

TEST(FileSeek, MeasuresUpToTheLargestSignedSize) {
  TempDir dir;
  struct Case {
    off_t size;
    std::int32_t measured;
  } const cases[] = {{0, 0}, {5, 5}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x80000000LL, -1}, {0x100000005LL, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = dir / "sparse";
    WriteFile(path, std::string());
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
    File file(FileOpen(path.c_str(), kOpenRead));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(FileSeek(file.Handle(), 0, kSeekEnd), c.measured);
    EXPECT_EQ(FileSeek(file.Handle(), 0, kSeekStart), 0);
  }
}

// A writer that sends its bytes in pieces, pausing between them.
pid_t SlowWriter(int fd, const std::string& text, int pieces, useconds_t pause) {
  const pid_t child = ::fork();
  if (child == 0) {
    const std::size_t step = text.size() / static_cast<std::size_t>(pieces);
    for (std::size_t at = 0; at < text.size(); at += step) {
      ::usleep(pause);
      if (::write(fd, text.data() + at, std::min(step, text.size() - at)) < 0) ::_exit(1);
    }
    ::_exit(0);
  }
  return child;
}

void NoteSignal(int) {}

TEST(FileRead, CompletesShortAndInterruptedReads) {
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
  itimerval timer{{0, 30'000}, {0, 30'000}};
  ::setitimer(ITIMER_REAL, &timer, nullptr);

  std::vector<std::byte> buffer(4000);
  const std::int32_t got = FileRead(pipe_fds[0], buffer);

  timer = {};
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_EQ(got, 3000);  // every piece, then the end of the stream
}

TEST(FileWrite, ReportsWhatAFullDiskTook) {
  File full(FileCreate("/dev/full"));
  ASSERT_TRUE(full.IsOpen());
  EXPECT_EQ(FileWrite(full.Handle(), Bytes("line\r\n")), -1);
}

TEST(FileWrite, ReturnsThePartWrittenBelowTheFileSizeLimit) {
  TempDir dir;
  const std::string path = dir / "limited";
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    File file(FileCreate(path.c_str()));
    const std::int32_t first = FileWrite(file.Handle(), Bytes(std::string(150, 'a')));
    const std::int32_t second = FileWrite(file.Handle(), Bytes("b"));
    ::_exit(first == 100 && second == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), std::string(100, 'a'));
}

}  // namespace
}  // namespace rtl
