#include "core/document.h"

#include <algorithm>

#include "core/document_parts.h"

namespace carcolor {

DocumentOutput::DocumentOutput(OutputSink& sink, std::size_t batch_bytes) : sink_(sink), batch_bytes_(batch_bytes) {
  // A batch and the piece that takes it past its size, or a line at a time.
  capacity_ = std::max<std::size_t>(batch_bytes, 4096) + 16384 + kSlack;
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

void DocumentOutput::Flush() {
  if (ok_ && used_ > 0) ok_ = sink_.Write(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

void DocumentOutput::Grow(std::size_t size) {
  // Only a piece longer than the room left: a very long name.
  const std::size_t capacity = std::max(2 * capacity_, used_ + size + kSlack);
  std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(grown.get(), buffer_.get(), used_);
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

DocumentOutput& DocumentOutput::operator<<(std::int64_t number) {
  char digits[20];
  std::size_t size = 0;
  const bool negative = number < 0;
  // Counted in the negative, where every 64-bit value has room.
  for (std::int64_t rest = negative ? number : -number; rest != 0 || size == 0; rest /= 10)
    digits[size++] = static_cast<char>('0' - rest % 10);
  char* out = Extend(size + (negative ? 1 : 0));
  if (negative) *out++ = '-';
  for (std::size_t i = 0; i < size; ++i) out[i] = digits[size - 1 - i];
  return *this;
}

std::string_view NameForms::Make(const CarWalk& walk, std::uint16_t index) {
  const std::string_view name = walk.ColourName(index);
  if (name.size() > kLongestKept) {
    long_form_.clear();
    form_(long_form_, name);
    long_form_.append(kPadding, '\0');
    return {long_form_.data(), long_form_.size() - kPadding};
  }
  if (index >= slots_.size()) slots_.resize(std::size_t{index} + 1);
  forms_.resize(forms_.size() >= kPadding ? forms_.size() - kPadding : 0);
  const std::size_t offset = forms_.size();
  form_(forms_, name);
  slots_[index] = {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(forms_.size() - offset)};
  forms_.append(kPadding, '\0');
  return {forms_.data() + offset, slots_[index].size};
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

}  // namespace carcolor
