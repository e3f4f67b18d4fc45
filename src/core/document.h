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

// Takes a document's bytes in order, in the pieces it asks for: each piece
// in a write of its own (a line of the text report, a row of the table, a
// car or a colour of the page and of the JSON document), or in batches of
// `batch_bytes`, every write but the last a whole number of batches: the
// bytes of a piece that crosses a batch's end wait for the next write.
class OutputSink {
 public:
  static constexpr std::size_t kEachPiece = 0;

  explicit OutputSink(std::size_t batch_bytes = kEachPiece) : batch_bytes_(batch_bytes) {}
  virtual ~OutputSink() = default;

  // False when the bytes did not all go out; nothing more is then written.
  virtual bool Write(std::string_view bytes) = 0;
  std::size_t batch_bytes() const noexcept { return batch_bytes_; }

 private:
  std::size_t batch_bytes_;
};

// The input files as a document names them, such as the page's "From ...";
// empty names are left out.
struct InputNames {
  std::string_view colortext, colordata, carinfo;
};

// How a document's writing ended.
struct OutputEnd {
  bool written = true;  // false when a write failed
  // Memory ran out: the document stopped after its last whole piece, or
  // before its first byte went to the sink, which then got nothing.
  bool memory_ran_out = false;
};

// What was written.
struct DocumentEnd : OutputEnd {
  WalkEnd walk;  // the cars written whole, and what stopped the walk
};

// Writes the document of `set` into `sink`. On inconsistent data it holds
// every car before the first one that cannot be read whole, and a page or a
// JSON document is still closed.
DocumentEnd WriteDocument(const CarSet& set, DocumentKind kind, OutputSink& sink, const InputNames& names = {});

}  // namespace carcolor
