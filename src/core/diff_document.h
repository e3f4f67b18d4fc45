// What changed between two sets, as a document: a text like a unified diff
// of two reports, a page with the colours side by side, CSV and JSON.
#pragma once

#include "core/document.h"
#include "core/set_diff.h"

namespace carcolor {

// The six input files: as the caller gave them, which the JSON document
// says, and as the page shows them.
struct DiffNames {
  InputNames old_given, new_given;
  InputNames old_shown, new_shown;
};

struct DiffEnd {
  bool written = true;          // false when a write failed
  bool memory_ran_out = false;  // the document stopped after its last whole piece
};

DiffEnd WriteDiffDocument(const SetDiff& diff, DocumentKind kind, OutputSink& sink, const DiffNames& names);

}  // namespace carcolor
