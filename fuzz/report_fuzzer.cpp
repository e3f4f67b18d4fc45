// The report over three arbitrary images. Input: two little-endian 16-bit
// lengths (colortext, colordata), then the three files one after the other.
// Every line written must be a whole car line or colour line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/report.h"

namespace {

// Each image gets an allocation of exactly its size plus the terminator.
struct Image {
  Image(const std::uint8_t* data, std::size_t size)
      : bytes(std::make_unique<std::uint8_t[]>(size + 1)), size(static_cast<std::int32_t>(size)) {
    if (size > 0) std::memcpy(bytes.get(), data, size);
  }
  carcolor::ImageView view() const { return carcolor::ImageView(bytes.get(), size); }
  std::unique_ptr<std::uint8_t[]> bytes;
  std::int32_t size;
};

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

class CheckingSink final : public carcolor::LineSink {
 public:
  bool Write(std::string_view line) override {
    if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") std::abort();
    if (line.starts_with("               ")) {
      // "               XX (R:ddd G:ddd B:ddd) name"
      if (line.size() < 40 || !IsHex(line[15]) || !IsHex(line[16]) || line.substr(17, 4) != " (R:" ||
          line.substr(36, 2) != ") ")
        std::abort();
    } else {
      // "HHHH LLLL [R]name" or "HHHH LLLL    name"
      if (line.size() < 15 || line[4] != ' ' || line[9] != ' ') std::abort();
      for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
        if (!IsHex(line[static_cast<std::size_t>(i)])) std::abort();
      const std::string_view column = line.substr(10, 3);
      if (column != "[R]" && column != "   ") std::abort();
    }
    if (line.substr(0, line.size() - 2).find('\0') != std::string_view::npos) std::abort();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t text_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 4);
  const std::size_t data_size = std::min<std::size_t>(data[2] | data[3] << 8, size - 4 - text_size);
  const std::uint8_t* at = data + 4;
  const Image text(at, text_size), colordata(at + text_size, data_size),
      info(at + text_size + data_size, size - 4 - text_size - data_size);
  CheckingSink sink;
  const carcolor::ReportResult result = carcolor::WriteReport({text.view(), colordata.view(), info.view()}, sink);
  if (result.failure == carcolor::ReportFailure::Inconsistent && carcolor::Describe(result.inconsistency).empty())
    std::abort();
  return 0;
}
