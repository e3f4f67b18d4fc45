// Real files in a fresh temporary folder, removed with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "set_builder.h"

namespace carcolor::testing {

// Paths are UTF-8 strings in the program; the file system library's paths
// are the system's own.
inline std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("carcolor-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return Utf8(path_ / FsPath(name)); }

 private:
  std::filesystem::path path_;
};

template <class Bytes>
inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Text as the file routines take it.
inline std::span<const std::byte> TextBytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The three files of a set in `dir`: colortext, colordata, carinfo.
inline std::vector<std::string> WriteSet(const TempDir& dir, const TestSet& set) {
  std::vector<std::string> paths = {dir / "t", dir / "d", dir / "i"};
  WriteFile(paths[0], set.colortext);
  WriteFile(paths[1], set.colordata);
  WriteFile(paths[2], set.carinfo);
  return paths;
}

// Whether two documents hold the same bytes; when they do not, where they
// first differ and what stands around there in each (the documents run to
// megabytes, which a plain comparison would print whole or not at all).
inline ::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  const auto around = [&](std::string_view text) {
    return ::testing::PrintToString(std::string(text.substr(std::min(from, text.size()), 80)));
  };
  return ::testing::AssertionFailure() << "the bytes differ first at offset " << at << " of " << actual.size()
                                       << " (expected " << expected.size() << "); from offset " << from
                                       << ":\n  actual   " << around(actual) << "\n  expected " << around(expected);
}

// The number of CR LF ended lines in a report.
inline std::size_t CountLines(const std::string& report) {
  std::size_t lines = 0;
  for (std::size_t at = report.find("\r\n"); at != std::string::npos; at = report.find("\r\n", at + 2)) ++lines;
  return lines;
}

inline std::string SourcePath(const std::string& relative) {
  return std::string(CARCOLOR_SOURCE_DIR) + "/" + relative;
}

// The worked example set in examples/: colortext, colordata, carinfo.
inline std::vector<std::string> SampleInputs() {
  return {SourcePath("examples/sample.cclatain"), SourcePath("examples/sample.carcolor"),
          SourcePath("examples/sample.carinfo")};
}

// The sample set copied into `dir` as set.cclatain, set.carcolor and
// set.carinfo, so that a test may try to write over it.
inline std::vector<std::string> CopySample(const TempDir& dir) {
  const std::vector<std::string> inputs = {dir / "set.cclatain", dir / "set.carcolor", dir / "set.carinfo"};
  for (std::size_t i = 0; i < 3; ++i) WriteFile(inputs[i], ReadFile(SampleInputs()[i]));
  return inputs;
}

// Whether a copy of the sample still holds the sample's bytes.
inline void ExpectUnchanged(const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(inputs[i]), ReadFile(SampleInputs()[i])) << inputs[i];
}

}  // namespace carcolor::testing
