#include "core/diff_document.h"

#include "core/diff_parts.h"

namespace carcolor {

std::string_view ChangeName(CarChange::Kind kind) {
  switch (kind) {
    case CarChange::Kind::Added: return "added";
    case CarChange::Kind::Removed: return "removed";
    case CarChange::Kind::Moved: return "moved";
    case CarChange::Kind::Changed: break;
  }
  return "changed";
}

std::string_view ChangeName(ColourChange::Kind kind) {
  switch (kind) {
    case ColourChange::Kind::Added: return "added";
    case ColourChange::Kind::Removed: return "removed";
    case ColourChange::Kind::Same: return "same";
    case ColourChange::Kind::Changed: break;
  }
  return "changed";
}

std::string SummaryText(const DiffSummary& summary) {
  return "cars: " + std::to_string(summary.cars_added) + " added, " + std::to_string(summary.cars_removed) +
         " removed, " + std::to_string(summary.cars_changed) + " changed, " + std::to_string(summary.cars_moved) +
         " moved; colours: " + std::to_string(summary.colours_changed) + " changed, " +
         std::to_string(summary.colours_added) + " added, " + std::to_string(summary.colours_removed) + " removed";
}

DiffEnd WriteDiffDocument(const SetDiff& diff, DocumentKind kind, OutputSink& sink, const DiffNames& names) {
  const OutputEnd end = WriteGuarded(sink, [&](DocumentOutput& out) {
    std::unique_ptr<DiffDocument> document;
    switch (kind) {
      case DocumentKind::Text: document = MakeDiffText(); break;
      case DocumentKind::Html: document = MakeDiffPage(); break;
      case DocumentKind::Csv: document = MakeDiffCsv(); break;
      case DocumentKind::Json: document = MakeDiffJson(); break;
    }
    document->Begin(out, diff, names);
    for (const CarChange& change : diff.changes()) {
      document->Car(out, diff, change);
      if (!out.ok()) return;
    }
    document->End(out, diff);
  });
  return {end.written, end.memory_ran_out};
}

}  // namespace carcolor
