// What changed between two sets, as a document: a text like a unified diff
// of two reports, a page with the colours side by side, CSV and JSON.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/document.h"
#include "core/set_diff.h"

namespace carcolor {

// The six input files as the caller gave them, which the documents name.
struct DiffNames {
  InputNames old_set, new_set;
};

// The summary's seven counts: each one's name in the JSON document, and
// what it counts in words.
struct SummaryField {
  std::string_view key;     // "cars_added"
  std::string_view things;  // "cars" or "colours"
  std::string_view change;  // "added"
  std::int64_t DiffSummary::*count;
};
inline constexpr std::array<SummaryField, 7> kSummaryFields = {{
    {"cars_added", "cars", "added", &DiffSummary::cars_added},
    {"cars_removed", "cars", "removed", &DiffSummary::cars_removed},
    {"cars_changed", "cars", "changed", &DiffSummary::cars_changed},
    {"cars_moved", "cars", "moved", &DiffSummary::cars_moved},
    {"colours_changed", "colours", "changed", &DiffSummary::colours_changed},
    {"colours_added", "colours", "added", &DiffSummary::colours_added},
    {"colours_removed", "colours", "removed", &DiffSummary::colours_removed},
}};

// The summary in words: "cars: 1 added, 0 removed, 2 changed, 0 moved;
// colours: 3 changed, 1 added, 0 removed", or as the page says it, in
// sentences: "Cars: 1 added, ... 0 moved. Colours: ... 0 removed."
std::string SummaryText(const DiffSummary& summary, bool sentences = false);

// The summary as the JSON document has it: {"cars_added": 1, ...}.
void AppendSummaryJson(std::string& out, const DiffSummary& summary);

// Writes the comparison's document of `kind` into `sink`.
OutputEnd WriteDiffDocument(const SetDiff& diff, DocumentKind kind, OutputSink& sink, const DiffNames& names);

}  // namespace carcolor
