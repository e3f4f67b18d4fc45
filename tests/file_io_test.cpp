// The run-time file routines on real files; these hold on every system.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace rtl {
namespace {

using carcolor::testing::TextBytes;
using carcolor::testing::ReadFile;
using carcolor::testing::TempDir;
using carcolor::testing::WriteFile;

TEST(FileOpen, FailsForWhatIsNotAnOpenableFile) {
  TempDir dir;
  WriteFile(dir / "plain", std::string("abc"));
  EXPECT_GE(File(FileOpen((dir / "plain").c_str(), kOpenRead)).Handle(), 0);
  EXPECT_LT(FileOpen((dir / "missing").c_str(), kOpenRead), 0);
  EXPECT_LT(FileOpen(dir.path().string().c_str(), kOpenRead), 0);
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
  }
  EXPECT_EQ(ReadFile(dir / "held"), "abc");  // the refused create emptied nothing
  File again(FileOpen((dir / "held").c_str(), kOpenRead));
  EXPECT_TRUE(again.IsOpen());
}

TEST(FileCreate, EmptiesAnExistingFileAndCreatesAMissingOne) {
  TempDir dir;
  WriteFile(dir / "old", std::string("a much longer earlier content"));
  {
    File file(FileCreate((dir / "old").c_str()));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(FileWrite(file.Handle(), TextBytes("new")), 3);
  }
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  File created(FileCreate((dir / "fresh").c_str()));
  EXPECT_TRUE(created.IsOpen());
  EXPECT_LT(FileCreate((dir / "no-such-dir/x").c_str()), 0);
  EXPECT_LT(FileCreate(dir.path().string().c_str()), 0);
}

TEST(FileSeek, MeasuresUpToTheLargestSignedSize) {
  TempDir dir;
  struct Case {
    std::uintmax_t size;
    std::int32_t measured;
  } const cases[] = {{0, 0}, {5, 5}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x80000000ULL, -1}, {0x100000005ULL, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = dir / "sparse";
    WriteFile(path, std::string());
    std::filesystem::resize_file(path, c.size);  // sparse where the file system allows
    File file(FileOpen(path.c_str(), kOpenRead));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(FileSeek(file.Handle(), 0, kSeekEnd), c.measured);
    EXPECT_EQ(FileSeek(file.Handle(), 0, kSeekStart), 0);
  }
}

}  // namespace
}  // namespace rtl
