#include "platform/program_path.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace platform {

// Where the path cannot be had, the name the system keeps for the process.
std::string SystemProgramName();

namespace {

TEST(ProgramName, IsTheExecutableNameWithoutItsFolder) {
  EXPECT_EQ(ProgramName(), "file_test");
  EXPECT_EQ(SystemProgramName(), "file_test");  // without the line end the system adds
}

TEST(ExecutablePath, GivesTheRunningExecutable) {
  std::array<char, kPathCapacity> buffer{};
  const std::size_t length = ExecutablePath(buffer);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(buffer.data(), length), std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(buffer[length], '\0');
}

TEST(ExecutablePath, PathThatDoesNotFitIsAFailure) {
  std::array<char, kPathCapacity> full{};
  const std::size_t length = ExecutablePath(full);
  std::string small(length, 'x');  // no room for the terminator
  EXPECT_EQ(ExecutablePath(std::span(small.data(), small.size())), 0u);
  EXPECT_EQ(small[0], '\0');
}

TEST(CutAfterLastSeparator, KeepsTheFolderWithItsSeparator) {
  struct Case {
    std::string path, folder;
  } const cases[] = {
      {"/opt/carcolor/bin/carcolor", "/opt/carcolor/bin/"},
      {"/carcolor", "/"},
      {"/my.dir/sub/carcolor", "/my.dir/sub/"},
      {"carcolor", ""},
      {"", ""},
      {"/odd\\name/car\\color", "/odd\\name/"},  // only the host's separator counts
      {"/ends/in/slash/", "/ends/in/slash/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string buffer = c.path + '\0';
    CutAfterLastSeparator(buffer);
    EXPECT_EQ(std::string(buffer.c_str()), c.folder);
  }
}

}  // namespace
}  // namespace platform
