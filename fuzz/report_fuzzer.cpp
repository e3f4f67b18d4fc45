// The report over three arbitrary images. Input: two little-endian 16-bit
// lengths (colortext, colordata), then the three files one after the other.
// Every line written must be a whole car line or colour line, batches must
// hold the same text, and the other documents must come out closed, as UTF-8
// where they decode names, with no raw control characters but line feeds.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "core/document.h"
#include "core/image.h"
#include "core/outcome.h"
#include "image_of.h"

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

class CheckingSink final : public carcolor::OutputSink {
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
    text += line;
    return true;
  }
  std::string text;
};

class CollectingSink final : public carcolor::OutputSink {
 public:
  explicit CollectingSink(std::size_t batch_bytes) : OutputSink(batch_bytes) {}
  bool Write(std::string_view bytes) override {
    text += bytes;
    return true;
  }
  std::string text;
};

void CheckDecodedDocument(std::string_view text, std::string_view ending) {
  if (!text.ends_with(ending)) std::abort();
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 && byte != '\n') std::abort();
    // Lead byte, then as many continuation bytes as it announces.
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte < 0xE0 ? 2 : byte >= 0xE0 && byte < 0xF0 ? 3 : 0;
    if (length == 0 || at + length > text.size()) std::abort();
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) std::abort();
    at += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const std::size_t text_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 4);
  const std::size_t data_size = std::min<std::size_t>(data[2] | data[3] << 8, size - 4 - text_size);
  // Each image gets an allocation of exactly its size plus the terminator.
  const carcolor::Image text = carcolor::testing::ImageOf(input.subspan(4, text_size));
  const carcolor::Image colordata = carcolor::testing::ImageOf(input.subspan(4 + text_size, data_size));
  const carcolor::Image info = carcolor::testing::ImageOf(input.subspan(4 + text_size + data_size));
  const carcolor::CarSet set{text.view(), colordata.view(), info.view()};

  using carcolor::DocumentKind;
  CheckingSink lines;
  const carcolor::DocumentEnd end = carcolor::WriteDocument(set, DocumentKind::Text, lines);
  if (end.walk.inconsistency && carcolor::Describe(*end.walk.inconsistency).empty()) std::abort();

  CollectingSink batches(100);
  carcolor::WriteDocument(set, DocumentKind::Text, batches);
  if (lines.text != batches.text) std::abort();

  for (const DocumentKind kind : {DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json}) {
    // Batches far smaller than the tool's: a megabyte buffer for every input
    // would cost more than the rest of the run.
    CollectingSink document(4096);
    const carcolor::DocumentEnd formatted = carcolor::WriteDocument(set, kind, document);
    if (formatted.walk.cars_visited != end.walk.cars_visited ||
        formatted.walk.inconsistency.has_value() != end.walk.inconsistency.has_value())
      std::abort();
    if (kind == DocumentKind::Html) CheckDecodedDocument(document.text, "</html>\n");
    if (kind == DocumentKind::Json) CheckDecodedDocument(document.text, "\n]\n");
  }
  return 0;
}
