// Two arbitrary sets compared, the input split as two_sets.h says: the old
// set first, then the new one. A set compared with itself is the same; two
// sets that walk give a text that starts with a marked line and ends with the
// summary (names may hold line ends of their own), nothing but the summary
// when they are the same, and documents that close.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/diff_document.h"
#include "core/image.h"
#include "two_sets.h"

namespace {

std::string Document(const carcolor::SetDiff& diff, carcolor::DocumentKind kind) {
  carcolor::testing::CollectingSink sink;
  if (!carcolor::WriteDiffDocument(diff, kind, sink, {}).written) std::abort();
  return sink.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sets = carcolor::testing::TwoSets::Split({data, size});
  if (!sets) return 0;
  const carcolor::CarSet old_set = sets->first(), new_set = sets->second();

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
