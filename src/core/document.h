// The documents a set can be written as: the text report (what the window
// writes as colors.txt), a page with colour swatches, CSV and JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/car_files.h"

namespace carcolor {

enum class DocumentKind { Text, Html, Csv, Json };

// "text", "html", "csv" or "json".
std::optional<DocumentKind> ParseDocumentKind(std::string_view name);

// Takes a document's bytes in order, in pieces of any size.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // False when the bytes did not all go out; nothing more is then written.
  virtual bool Write(std::string_view bytes) = 0;
};

// How the bytes go to the sink: every line of the text report (every row or
// car of the other documents) in a write of its own, or gathered into
// batches of this many bytes, the last one shorter: a piece that crosses a
// batch's end goes out in two. A piece longer than a batch may go out in a
// write of several.
inline constexpr std::size_t kWritePerLine = 0;
inline constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

// The input files as a document names them: the page says where it comes
// from. Empty names are left out.
struct DocumentSources {
  std::string_view colortext, colordata, carinfo;
};

struct DocumentEnd {
  WalkEnd walk;         // how far the walk over the set came
  bool written = true;  // false when a write failed
};

// Writes the document of `set`. On inconsistent data it holds every car
// before the first one that cannot be read whole, and a page or a JSON
// document is still closed.
DocumentEnd WriteDocument(DocumentKind kind, const CarSet& set, OutputSink& sink, std::size_t batch_bytes,
                          const DocumentSources& sources = {});

}  // namespace carcolor
