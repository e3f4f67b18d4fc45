// Input images held as the loader holds them: the bytes and one zero after
// them in an allocation of exactly that size, so a sanitizer sees any
// over-read.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/car_files.h"
#include "core/report.h"
#include "set_builder.h"

namespace carcolor::testing {

class TestImage {
 public:
  explicit TestImage(const Bytes& bytes)
      : data_(std::make_unique<std::uint8_t[]>(bytes.size() + 1)), size_(static_cast<std::int32_t>(bytes.size())) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  ImageView view() const { return ImageView(data_.get(), size_); }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::int32_t size_;
};

struct TestImages {
  explicit TestImages(const TestSet& set) : colortext(set.colortext), colordata(set.colordata), carinfo(set.carinfo) {}
  CarSet set() const { return {colortext.view(), colordata.view(), carinfo.view()}; }
  TestImage colortext, colordata, carinfo;
};

class StringSink final : public LineSink {
 public:
  bool Write(std::string_view line) override {
    lines.emplace_back(line);
    return true;
  }
  std::string Text() const {
    std::string text;
    for (const auto& line : lines) text += line;
    return text;
  }
  std::vector<std::string> lines;
};

struct ReportOutput {
  ReportResult result;
  std::vector<std::string> lines;
  std::string text;
};

inline ReportOutput RunReport(const TestSet& set) {
  const TestImages images(set);
  StringSink sink;
  const ReportResult result = WriteReport(images.set(), sink);
  return {result, sink.lines, sink.Text()};
}

}  // namespace carcolor::testing
