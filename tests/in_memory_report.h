// A set's report written in memory: the images held as the loader holds
// them (the bytes and one zero in an allocation of exactly that size, so a
// sanitizer sees any over-read) and sinks that keep what they get.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"
#include "core/image.h"
#include "image_of.h"
#include "set_builder.h"

namespace carcolor::testing {

struct TestImages {
  explicit TestImages(const TestSet& set)
      : colortext(ImageOf(set.colortext)), colordata(ImageOf(set.colordata)), carinfo(ImageOf(set.carinfo)) {}
  CarSet set() const { return {colortext.view(), colordata.view(), carinfo.view()}; }
  Image colortext, colordata, carinfo;
};

// Keeps each write apart; takes the pieces as they come, or in batches of
// `batch_bytes`.
class StringSink final : public OutputSink {
 public:
  explicit StringSink(std::size_t batch_bytes = kEachPiece) : OutputSink(batch_bytes) {}
  bool Write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return true;
  }
  std::string Text() const {
    std::string text;
    for (const auto& write : writes) text += write;
    return text;
  }
  std::vector<std::string> writes;
};

struct ReportOutput {
  DocumentEnd end;
  std::vector<std::string> lines;  // one write per line
  std::string text;
};

// Whether `text` is `document` cut after one of its pieces: a line of the
// text or the CSV, a car's head or a colour of the page and JSON (the
// comparison's documents as the report's).
inline bool EndsAtAPiece(const std::string& text, const std::string& document, DocumentKind kind) {
  if (!document.starts_with(text)) return false;
  if (text.size() == document.size()) return true;
  switch (kind) {
    case DocumentKind::Text:
    case DocumentKind::Csv: return text.ends_with("\r\n");
    case DocumentKind::Json: return text.ends_with("}") || text.ends_with("[");
    case DocumentKind::Html: return text.ends_with("\n");
  }
  return false;
}

inline ReportOutput RunReport(const TestSet& set) {
  const TestImages images(set);
  StringSink sink;
  const DocumentEnd end = WriteDocument(images.set(), DocumentKind::Text, sink);
  return {end, sink.writes, sink.Text()};
}

}  // namespace carcolor::testing
