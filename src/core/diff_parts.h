// What the comparison's documents are built from. Private to the core.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/diff_document.h"
#include "core/document_parts.h"

namespace carcolor {

class DiffDocument {
 public:
  virtual ~DiffDocument() = default;
  virtual void Begin(DocumentOutput&, const SetDiff&, const DiffNames&) {}
  // A car that differs, in the documents' order.
  virtual void Car(DocumentOutput& out, const SetDiff& diff, const CarChange& change) = 0;
  virtual void End(DocumentOutput&, const SetDiff&) {}
};

std::unique_ptr<DiffDocument> MakeDiffText();
std::unique_ptr<DiffDocument> MakeDiffPage();
std::unique_ptr<DiffDocument> MakeDiffCsv();
std::unique_ptr<DiffDocument> MakeDiffJson();

// "added", "removed", "changed", "moved"; for a colour also "same".
std::string_view ChangeName(CarChange::Kind kind);
std::string_view ChangeName(ColourChange::Kind kind);

// "cars: 1 added, 0 removed, 2 changed, 0 moved; colours: 3 changed, 1
// added, 0 removed"
std::string SummaryText(const DiffSummary& summary);

}  // namespace carcolor
