// A line sink that hands the report to a file in large writes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/report.h"
#include "platform/file_io.h"

namespace carcolor {

// Lines gather up to 256 KiB (smaller writes cost more per byte on Linux file
// systems); a longer line goes out on its own after them.
class BufferedSink final : public LineSink {
 public:
  explicit BufferedSink(rtl::FileHandle handle) : handle_(handle) { buffer_.reserve(kCapacity); }

  bool Write(std::string_view line) override {
    if (buffer_.size() + line.size() > kCapacity && !Flush()) return false;
    if (line.size() > kCapacity) return Put(line);
    buffer_.append(line);
    return true;
  }

  bool Flush() {
    const bool ok = Put(buffer_);
    buffer_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 18;

  bool Put(std::string_view bytes) {
    if (bytes.empty()) return true;
    const auto written = rtl::FileWrite(handle_, std::as_bytes(std::span(bytes.data(), bytes.size())));
    return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
  }

  rtl::FileHandle handle_;
  std::string buffer_;
};

}  // namespace carcolor
