// Two arbitrary sets compared. Input: five little-endian 16-bit lengths (the
// first five files), then the six files one after the other: old colortext,
// colordata, carinfo, new colortext, colordata, carinfo. A set compared with
// itself is the same; two sets that walk give a text that starts with a
// marked line and ends with the summary (names may hold line ends of their
// own), nothing but the summary when they are the same, and documents that
// close.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/diff_document.h"
#include "core/image.h"
#include "image_of.h"

namespace {

class CollectingSink final : public carcolor::OutputSink {
 public:
  bool Write(std::string_view bytes) override {
    text += bytes;
    return true;
  }
  std::string text;
};

std::string Document(const carcolor::SetDiff& diff, carcolor::DocumentKind kind) {
  CollectingSink sink;
  if (!carcolor::WriteDiffDocument(diff, kind, sink, {}).written) std::abort();
  return sink.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  const std::span<const std::uint8_t> input(data, size);
  std::size_t at = 10;
  std::span<const std::uint8_t> files[6];
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t length = std::min<std::size_t>(data[2 * i] | data[2 * i + 1] << 8, size - at);
    files[i] = input.subspan(at, length);
    at += length;
  }
  files[5] = input.subspan(at);
  // Each image gets an allocation of exactly its size plus the terminator.
  carcolor::Image images[6] = {carcolor::testing::ImageOf(files[0]), carcolor::testing::ImageOf(files[1]),
                               carcolor::testing::ImageOf(files[2]), carcolor::testing::ImageOf(files[3]),
                               carcolor::testing::ImageOf(files[4]), carcolor::testing::ImageOf(files[5])};
  const carcolor::CarSet old_set{images[0].view(), images[1].view(), images[2].view()};
  const carcolor::CarSet new_set{images[3].view(), images[4].view(), images[5].view()};

  const auto with_itself = carcolor::SetDiff::Compare(old_set, old_set);
  if (const auto* same = std::get_if<carcolor::SetDiff>(&with_itself); same != nullptr && !same->summary().same())
    std::abort();
  const auto compared = carcolor::SetDiff::Compare(old_set, new_set);
  const auto* diff = std::get_if<carcolor::SetDiff>(&compared);
  if (diff == nullptr) return 0;

  const std::string text = Document(*diff, carcolor::DocumentKind::Text);
  const carcolor::DiffSummary& s = diff->summary();
  const std::string summary = carcolor::SummaryText(s) + "\r\n";
  if (!text.ends_with(summary)) std::abort();
  if (s.same() != (text == summary)) std::abort();
  if (!s.same() && !text.starts_with("+ ") && !text.starts_with("- ") && !text.starts_with("  ")) std::abort();
  if (!Document(*diff, carcolor::DocumentKind::Json).ends_with("\n]}\n")) std::abort();
  if (!Document(*diff, carcolor::DocumentKind::Html).ends_with("</html>\n")) std::abort();
  if (!Document(*diff, carcolor::DocumentKind::Csv).starts_with("identifier,change,")) std::abort();
  return 0;
}
