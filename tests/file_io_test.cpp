// The run-time file routines on real files; these hold on every system.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "test_files.h"

namespace platform {
namespace {

using carcolor::testing::ReadFile;
using carcolor::testing::TempDir;
using carcolor::testing::TextBytes;
using carcolor::testing::WriteFile;

TEST(OpenForReading, FailsForWhatIsNotAnOpenableFile) {
  TempDir dir;
  WriteFile(dir / "plain", std::string("abc"));
  EXPECT_GE(File(OpenForReading(dir / "plain")).Handle(), 0);
  EXPECT_LT(OpenForReading(dir / "missing"), 0);
  EXPECT_LT(OpenForReading(dir.path().string()), 0);
  const std::string embedded_zero = dir / "plain" + std::string(1, '\0') + "x";
  EXPECT_LT(OpenForReading(embedded_zero), 0);  // not the file named before the zero
}

TEST(OpenForReading, ReadersShareAFileThatNobodyWrites) {
  TempDir dir;
  WriteFile(dir / "held", std::string("abc"));
  {
    // Readers share it; a writer is refused while they have it.
    File reader(OpenForReading(dir / "held"));
    ASSERT_TRUE(reader.IsOpen());
    File another(OpenForReading(dir / "held"));
    EXPECT_TRUE(another.IsOpen());
    EXPECT_LT(OpenForWriting(dir / "held"), 0);
  }
  {
    // A writer has it alone: no reader, no other writer.
    File writer(OpenForWriting(dir / "held"));
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_LT(OpenForReading(dir / "held"), 0);
    EXPECT_LT(OpenForWriting(dir / "held"), 0);
  }
  EXPECT_EQ(ReadFile(dir / "held"), "abc");  // the refused opens emptied nothing
  File again(OpenForWriting(dir / "held"));
  EXPECT_TRUE(again.IsOpen());
}

TEST(OpenForWriting, CreatesAMissingFileAndEmptiesAnExistingOneOnlyWhenAsked) {
  TempDir dir;
  WriteFile(dir / "old", std::string("a much longer earlier content"));
  {
    const File opened(OpenForWriting(dir / "old"));
    ASSERT_TRUE(opened.IsOpen());
  }
  EXPECT_EQ(ReadFile(dir / "old"), "a much longer earlier content");  // opening empties nothing
  {
    File file(OpenForWriting(dir / "old"));
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(Empty(file.Handle()));
    EXPECT_EQ(Write(file.Handle(), TextBytes("new")), 3);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());  // once closed, closing again does nothing
  }
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  {
    File created(OpenForWriting(dir / "fresh"));
    EXPECT_TRUE(created.IsOpen());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(carcolor::testing::FsPath(dir / "fresh")));
  EXPECT_LT(OpenForWriting(dir / "no-such-dir/x"), 0);
  EXPECT_LT(OpenForWriting(dir.path().string()), 0);
}

// The identity of what a handle was opened on, taken one after another: the
// same for every name of a file, another for another file.
std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
  File file(OpenForReading(path));
  return file.IsOpen() ? IdentityOf(file.Handle()) : std::nullopt;
}

TEST(IdentityOf, TellsFilesApartWhateverNamesThem) {
  TempDir dir;
  WriteFile(dir / "one", std::string("abc"));
  WriteFile(dir / "two", std::string("abc"));
  std::filesystem::create_hard_link(carcolor::testing::FsPath(dir / "one"), carcolor::testing::FsPath(dir / "link"));
  std::filesystem::create_directory(carcolor::testing::FsPath(dir / "sub"));
  const auto one = IdentityOfFile(dir / "one");
  ASSERT_TRUE(one);
  for (const std::string& name : {dir / "one", dir / "./one", dir / "sub/../one", dir / "link"}) {
    SCOPED_TRACE(name);
    const auto same = IdentityOfFile(name);
    ASSERT_TRUE(same);
    EXPECT_TRUE(SameFile(*one, *same));
  }
  const auto two = IdentityOfFile(dir / "two");
  ASSERT_TRUE(two);
  EXPECT_FALSE(SameFile(*one, *two));
  // An identity of zeros, as some file systems report, is nobody's.
  EXPECT_FALSE(SameFile(FileIdentity{}, FileIdentity{}));
  EXPECT_FALSE(SameFile(FileIdentity{one->volume, {}}, FileIdentity{one->volume, {}}));
}

TEST(Seek, MeasuresUpToTheLargestSignedSize) {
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
    File file(OpenForReading(path));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(Seek(file.Handle(), 0, SeekOrigin::End), c.measured);
    EXPECT_EQ(Seek(file.Handle(), 0, SeekOrigin::Start), 0);
  }
}

}  // namespace
}  // namespace platform
