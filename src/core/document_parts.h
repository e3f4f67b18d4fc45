// What the documents are built from: the output buffer that hands whole
// pieces to the sink, the document interface, and the text helpers they
// share. Private to the core.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/document.h"

namespace carcolor {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// `value` as `digits` upper-case hexadecimal digits, zero-filled.
inline std::string Hex(unsigned value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int at = digits - 1; at >= 0; --at, value >>= 4) text[static_cast<std::size_t>(at)] = kHexDigits[value & 0xF];
  return text;
}

// Gathers a document in one buffer that keeps its capacity, so nothing is
// allocated per line, and hands it to the sink piece by piece or in batches.
// After a failed write it takes bytes but writes nothing more.
class DocumentOutput {
 public:
  DocumentOutput(OutputSink& sink, std::size_t batch_bytes);

  // Room for `size` more bytes at the end, for the caller to fill.
  char* Extend(std::size_t size) {
    if (buffer_.size() - used_ < size) buffer_.resize(std::max(2 * buffer_.size(), used_ + size));
    char* out = buffer_.data() + used_;
    used_ += size;
    return out;
  }

  DocumentOutput& operator<<(std::string_view text) {
    text.copy(Extend(text.size()), text.size());
    return *this;
  }
  DocumentOutput& operator<<(std::int64_t number) { return *this << std::string_view(std::to_string(number)); }
  DocumentOutput& operator<<(unsigned number) { return *this << static_cast<std::int64_t>(number); }

  // A piece that may go out on its own ends here: a line of the text report,
  // a row or a car of the others. The gathered bytes go to the sink once they
  // reach the batch size.
  void EndPiece() {
    if (used_ >= batch_bytes_) Flush();
  }

  // Hands over the rest; false when anything did not go out.
  bool Finish() {
    Flush();
    return ok_;
  }
  bool ok() const noexcept { return ok_; }

 private:
  void Flush();

  OutputSink& sink_;
  std::size_t batch_bytes_;
  std::string buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

class Document {
 public:
  virtual ~Document() = default;
  // Before the walk; the set is there for a document that says what is in it
  // at its top.
  virtual void Begin(DocumentOutput&, const CarSet&, const DocumentSources&) {}
  virtual void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) = 0;
  // After a walk that went through or met inconsistent data.
  virtual void End(DocumentOutput&, const WalkEnd&) {}
};

std::unique_ptr<Document> MakeTextReport();
std::unique_ptr<Document> MakeHtmlPage();
std::unique_ptr<Document> MakeCsvTable();
std::unique_ptr<Document> MakeJsonArray();

// Names are single-byte text; the page, the CSV table and the JSON document
// show them decoded as Windows-1252. The five bytes that code page leaves
// undefined become the control characters of the same value, as web
// browsers decode them.
char32_t DecodeWindows1252(unsigned char byte);

// C0 and C1 controls and DEL.
constexpr bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

void AppendUtf8(std::string& out, char32_t code);

// Calls `put` with each code point of UTF-8 text, such as a file name; each
// longest part that is not UTF-8 gives one U+FFFD, as web browsers decode it.
template <class Put>
void DecodeUtf8(std::string_view text, Put put) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
      put(char32_t{lead});
      ++at;
      continue;
    }
    // How many bytes follow the lead, and the range the first of them keeps
    // to: no overlong forms, no surrogates, nothing past U+10FFFF.
    const std::size_t following = lead >= 0xC2 && lead < 0xE0   ? 1
                                  : lead >= 0xE0 && lead < 0xF0 ? 2
                                  : lead >= 0xF0 && lead < 0xF5 ? 3
                                                                : 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t code = lead & (0x3F >> following);
    std::size_t taken = 1;
    while (taken <= following && at + taken < text.size()) {
      const unsigned char next = byte(at + taken);
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      code = code << 6 | (next & 0x3F);
      ++taken;
    }
    put(following > 0 && taken == following + 1 ? code : char32_t{0xFFFD});
    at += taken;
  }
}

}  // namespace carcolor
