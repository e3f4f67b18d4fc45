// What the comparison's documents are built from. Private to the core.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/diff_document.h"
#include "core/document_parts.h"

namespace carcolor {

// A car that differs, as a document is handed it: the change, the car as
// each set has it, read once for every document, and its colours that
// differ.
class CarDiff {
 public:
  CarDiff(const SetDiff& diff, const CarChange& change)
      : change(change), old_car(diff.OldCar(change)), new_car(diff.NewCar(change)), diff_(diff) {}

  const CarChange& change;
  const std::optional<Car> old_car, new_car;  // none where the car is not in that set

  // The car as the documents name it: as the new set has it, else as the
  // old one had it.
  const CarHead& shown() const { return new_car ? *new_car : *old_car; }
  bool head_changed() const { return change.marked_changed || change.name_changed; }

  // Calls `visit(j, colour)` for each colour position that differs, in order.
  template <class Visit>
  void ForEachColour(Visit&& visit) const {
    diff_.ForEachColourChange(old_car, new_car, visit);
  }

 private:
  const SetDiff& diff_;
};

class DiffDocument {
 public:
  virtual ~DiffDocument() = default;
  virtual void Begin(DocumentOutput&, const DiffSummary&, const DiffNames&) {}
  // A car that differs, in the documents' order.
  virtual void Car(DocumentOutput& out, const CarDiff& car) = 0;
  virtual void End(DocumentOutput&, const DiffSummary&) {}
};

std::unique_ptr<DiffDocument> MakeDiffText();
std::unique_ptr<DiffDocument> MakeDiffPage();
std::unique_ptr<DiffDocument> MakeDiffCsv();
std::unique_ptr<DiffDocument> MakeDiffJson();

// "added", "removed", "changed", "moved"; for a colour also "same".
std::string_view ChangeName(CarChange::Kind kind);
std::string_view ChangeName(ColourChange::Kind kind);

}  // namespace carcolor
