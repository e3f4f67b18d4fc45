/*
 * Runs LoadInput on real files and checks the failure, size and image it returns. Most tests write
 * their files into a temporary folder, then load them by path and input kind, since the kind
 * decides whether a signature is asked for. A loaded image carries one zero past its size, and a
 * failed load carries no image. The wording of the failures is checked apart, without files.
 */
#include "core/load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "test_files.h"

namespace carcolor {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(LoadInput, ImageHoldsTheFileAndItsTerminator) {
  TempDir dir;
  // The length is given because the literal holds a zero at index 3, where a plain C string would
  // end.
  const std::string bytes("CAR\0\x01\x02\x03", 7);
  WriteFile(dir / "car", bytes);
  const LoadResult result = LoadInput((dir / "car").c_str(), InputKind::CarInfo);
  ASSERT_EQ(result.failure, LoadFailure::None);
  ASSERT_EQ(result.size, 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.image.get()), 7), bytes);
  EXPECT_EQ(result.image[7], 0);
}

TEST(LoadInput, EmptyColortextLoads) {
  TempDir dir;
  WriteFile(dir / "empty", std::string());
  const LoadResult result = LoadInput((dir / "empty").c_str(), InputKind::ColorText);
  ASSERT_EQ(result.failure, LoadFailure::None);
  EXPECT_EQ(result.size, 0);
  EXPECT_EQ(result.image[0], 0);
}

TEST(LoadInput, EachFailureOnRealFiles) {
  TempDir dir;
  WriteFile(dir / "short-colordata", std::string("CCOL00"));  // no room for the signature's zero
  WriteFile(dir / "short-carinfo", std::string("CAR"));
  WriteFile(dir / "wrong", std::string("CCOL01\0\0", 8));
  WriteFile(dir / "held", std::string("CAR\0", 4));
  WriteFile(dir / "huge", std::string());
  // 1 << 31 is 2147483648, one more than a signed 32-bit size can hold.
  ASSERT_EQ(::truncate((dir / "huge").c_str(), off_t{1} << 31), 0);  // sparse, 2 GiB
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Has to stay open until the loop below ends, as it is what makes LoadInput's own open of this
  // path fail: the content starts with the same four bytes as the carinfo file that loads in the
  // first test.
  const rtl::File holder(rtl::FileOpen((dir / "held").c_str(), rtl::kOpenRead));
  ASSERT_TRUE(holder.IsOpen());

  struct Case {
    std::string path;
    InputKind kind;
    LoadFailure failure;
  } const cases[] = {
      {dir / "missing", InputKind::ColorText, LoadFailure::Open},
      {dir.path().string(), InputKind::ColorText, LoadFailure::Open},
      {dir / "held", InputKind::CarInfo, LoadFailure::Open},
      {dir / "huge", InputKind::ColorText, LoadFailure::Seek},
      {dir / "fifo", InputKind::ColorText, LoadFailure::Seek},  // and no wait for a writer
      {dir / "short-colordata", InputKind::ColorData, LoadFailure::UnknownType},
      {dir / "short-carinfo", InputKind::CarInfo, LoadFailure::UnknownType},
      {dir / "wrong", InputKind::ColorData, LoadFailure::UnknownType},
      {dir / "short-carinfo", InputKind::ColorText, LoadFailure::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const LoadResult result = LoadInput(c.path.c_str(), c.kind);
    EXPECT_EQ(result.failure, c.failure);
    // Holds both ways: no image after a failure, and an image after each success.
    EXPECT_EQ(result.image == nullptr, c.failure != LoadFailure::None);
  }
}

TEST(LoadInput, FileThatReadsShorterThanItMeasuresIsAReadFailure) {
  // Kernel attribute files measure a whole page and read a few bytes.
  const char* path = "/sys/devices/system/cpu/online";
  if (::access(path, R_OK) != 0) GTEST_SKIP() << path << " is not readable here";
  EXPECT_EQ(LoadInput(path, InputKind::ColorText).failure, LoadFailure::Read);
}

TEST(LoadFailureMessage, PathThenSuffix) {
  struct Case {
    LoadFailure failure;
    const char* message;
  } const cases[] = {
      {LoadFailure::Open, "/data/a b.cclatain - File Open Error"},
      {LoadFailure::Seek, "/data/a b.cclatain - File Seek Error"},
      {LoadFailure::Read, "/data/a b.cclatain - File Read Error"},
      {LoadFailure::UnknownType, "/data/a b.cclatain - Unknown File Type"},
      {LoadFailure::Allocation, "Memory allocation Error"},
  };
  // Running out of memory is the one failure whose message leaves the path out; the space in the
  // path shows that it is put in unquoted.
  for (const Case& c : cases) EXPECT_EQ(LoadFailureMessage("/data/a b.cclatain", c.failure), c.message);
}

}  // namespace
}  // namespace carcolor
