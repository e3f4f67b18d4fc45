#include "core/document.h"

#include <algorithm>
#include <array>

#include "core/document_parts.h"

namespace carcolor {

DocumentOutput::DocumentOutput(OutputSink& sink, std::size_t batch_bytes) : sink_(sink), batch_bytes_(batch_bytes) {
  buffer_.resize(std::max<std::size_t>(batch_bytes, 512) + 512);
}

void DocumentOutput::Flush() {
  if (ok_ && used_ > 0) ok_ = sink_.Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

std::optional<DocumentKind> ParseDocumentKind(std::string_view name) {
  if (name == "text") return DocumentKind::Text;
  if (name == "html") return DocumentKind::Html;
  if (name == "csv") return DocumentKind::Csv;
  if (name == "json") return DocumentKind::Json;
  return std::nullopt;
}

DocumentEnd WriteDocument(DocumentKind kind, const CarSet& set, OutputSink& sink, std::size_t batch_bytes,
                          const DocumentSources& sources) {
  std::unique_ptr<Document> document;
  switch (kind) {
    case DocumentKind::Text: document = MakeTextReport(); break;
    case DocumentKind::Html: document = MakeHtmlPage(); break;
    case DocumentKind::Csv: document = MakeCsvTable(); break;
    case DocumentKind::Json: document = MakeJsonArray(); break;
  }
  DocumentOutput out(sink, batch_bytes);
  document->Begin(out, set, sources);
  const WalkEnd walk = WalkCars(set, [&](std::int64_t index, const Car& car, const CarWalk& car_walk) {
    document->Car(out, index, car, car_walk);
    return out.ok();
  });
  if (!walk.stopped) document->End(out, walk);
  const bool written = out.Finish();
  return {walk, written};
}

char32_t DecodeWindows1252(unsigned char byte) {
  static constexpr std::array<char16_t, 32> kFrom80 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte >= 0x80 && byte < 0xA0) return kFrom80[byte - 0x80];
  return byte;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace carcolor
