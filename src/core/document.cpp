/*
 * Gathers a document's bytes and passes them to a sink, keeps the text forms of colour names, and
 * runs the walk that writes a set. WriteDocument drives a Document through Begin, one Car per car
 * and End; these fill the DocumentOutput, which calls the sink as pieces end. A failed write
 * clears `ok_` for good, and the walk's callback checks it after each car to stop early.
 */
#include "core/document.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "core/document_parts.h"

namespace carcolor {

// With kEachPiece the batch size is 0, and the buffer starts at 4096 + 16384 + 64 = 20544 bytes.
DocumentOutput::DocumentOutput(OutputSink& sink) : sink_(sink), batch_bytes_(sink.batch_bytes()) {
  // A batch and the piece that takes it past its size, or a line at a time.
  buffer_.resize(std::max<std::size_t>(batch_bytes_, 4096) + 16384 + kSlack);
}

// kEachPiece is zero, so it is told apart before the remainder is taken. With batches of 1000 and
// 2300 bytes gathered, 2000 go out and 300 stay.
void DocumentOutput::Flush() {
  // Whole batches; the rest waits for the next.
  WriteOut(batch_bytes_ == OutputSink::kEachPiece ? used_ : used_ - used_ % batch_bytes_);
}

void DocumentOutput::WriteOut(std::size_t size) {
  // Dropping the bytes keeps the buffer from growing while a writer carries on after the failure.
  if (!ok_) {
    used_ = 0;
    return;
  }
  if (size == 0) return;
  began_ = true;
  ok_ = sink_.Write(std::string_view(buffer_.data(), size));
  std::memmove(buffer_.data(), buffer_.data() + size, used_ - size);
  used_ -= size;
  // Finish may write past the last piece's end; the min then gives 0 where a plain subtraction
  // would wrap around.
  piece_end_ -= std::min(piece_end_, size);
}

void DocumentOutput::Grow(std::size_t size) {
  // Only a piece longer than the room left: a very long name.
  buffer_.resize(std::max(2 * buffer_.size(), used_ + size + kSlack));
}

DocumentOutput& DocumentOutput::operator<<(std::int64_t number) {
  // Twenty digits hold the largest 64-bit unsigned number.
  char digits[20];
  return *this << std::string_view(
             digits, static_cast<std::size_t>(PutDecimal(digits, static_cast<std::uint64_t>(number)) - digits));
}

std::string_view NameForms::Make(const CarWalk& walk, std::uint16_t index) {
  const std::string_view name = walk.ColourName(index);
  // No slot is filled for such a name, so Find misses it and each use comes back here.
  if (name.size() > kLongestKept) {
    long_form_.clear();
    form_(long_form_, name);
    long_form_.append(kPaddedMove, '\0');
    return {long_form_.data(), long_form_.size() - kPaddedMove};
  }
  if (index >= slots_.size()) slots_.resize(std::size_t{index} + 1);
  // Takes off the zeros after the last form, so that forms lie end to end with one padding behind
  // them all. After a first form of 5 bytes, `forms_` holds 37 and the second starts at 5.
  forms_.resize(forms_.size() >= kPaddedMove ? forms_.size() - kPaddedMove : 0);
  const std::size_t offset = forms_.size();
  form_(forms_, name);
  // Set only once the form is complete: if making it throws, the slot stays unmade.
  slots_[index] = {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(forms_.size() - offset)};
  forms_.append(kPaddedMove, '\0');
  return {forms_.data() + offset, slots_[index].size};
}

std::optional<DocumentKind> ParseDocumentKind(std::string_view name) {
  if (name == "text") return DocumentKind::Text;
  if (name == "html") return DocumentKind::Html;
  if (name == "csv") return DocumentKind::Csv;
  if (name == "json") return DocumentKind::Json;
  return std::nullopt;
}

namespace {

std::unique_ptr<Document> MakeDocument(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Html: return MakeHtmlPage();
    case DocumentKind::Csv: return MakeCsvTable();
    case DocumentKind::Json: return MakeJsonArray();
    case DocumentKind::Text: break;
  }
  return MakeTextReport();
}

}  // namespace

DocumentEnd WriteDocument(const CarSet& set, DocumentKind kind, OutputSink& sink, const InputNames& names) {
  DocumentEnd end;
  const OutputEnd output = WriteGuarded(sink, [&](DocumentOutput& out) {
    const std::unique_ptr<Document> document = MakeDocument(kind);
    document->Begin(out, set, names);
    // The result replaces the running count when the walk returns; if memory runs out first, the
    // running count is what remains.
    end.walk = WalkCars(set, [&](std::int64_t index, const Car& car, const CarWalk& walk) {
      document->Car(out, index, car, walk);
      if (!out.ok()) return false;
      ++end.walk.cars_visited;  // so far, should memory run out in the next
      return true;
    });
    if (!end.walk.stopped) document->End(out, end.walk);
  });
  // Assigns the base part alone, so `end.walk` keeps what the walk left in it.
  static_cast<OutputEnd&>(end) = output;
  return end;
}

}  // namespace carcolor
