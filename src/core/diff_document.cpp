/*
 * Writes the comparison of two sets as one document and holds the wording that its forms share.
 * WriteDiffDocument makes the writer for the kind asked for and hands it the summary, one CarDiff
 * per change, then the summary again. All of it, making the writer included, runs inside
 * WriteGuarded, which turns a failed write or a bad_alloc into the OutputEnd returned.
 */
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

std::string SummaryText(const DiffSummary& summary, bool sentences) {
  std::string text;
  std::string_view things;
  for (const SummaryField& field : kSummaryFields) {
    // A heading is written when `things` differs from the field before, so the fields of one group
    // must stand together in kSummaryFields.
    if (field.things != things) {
      if (!things.empty()) text += sentences ? ". " : "; ";
      things = field.things;
      text += things;
      // Raises the first letter of the heading just appended, 'c' to 'C'; the sum holds only for a
      // lower-case ASCII letter.
      if (sentences) text[text.size() - things.size()] = static_cast<char>(things[0] - 'a' + 'A');
      text += ": ";
    } else {
      text += ", ";
    }
    text += std::to_string(summary.*field.count);
    text += ' ';
    text += field.change;
  }
  return sentences ? text + "." : text;
}

void AppendSummaryJson(std::string& out, const DiffSummary& summary) {
  out += '{';
  for (const SummaryField& field : kSummaryFields) {
    // The first field is known by its address in the table, so the loop has to go by reference.
    if (&field != kSummaryFields.data()) out += ", ";
    out += '"';
    out += field.key;
    out += "\": " + std::to_string(summary.*field.count);
  }
  out += '}';
}

namespace {

std::unique_ptr<DiffDocument> MakeDiffDocument(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Html: return MakeDiffPage();
    case DocumentKind::Csv: return MakeDiffCsv();
    case DocumentKind::Json: return MakeDiffJson();
    case DocumentKind::Text: break;
  }
  return MakeDiffText();
}

}  // namespace

OutputEnd WriteDiffDocument(const SetDiff& diff, DocumentKind kind, OutputSink& sink, const DiffNames& names) {
  return WriteGuarded(sink, [&](DocumentOutput& out) {
    const std::unique_ptr<DiffDocument> document = MakeDiffDocument(kind);
    document->Begin(out, diff.summary(), names);
    for (const CarChange& change : diff.changes()) {
      document->Car(out, CarDiff(diff, change));
      // After a failed write the cars left and End are skipped; WriteGuarded still reports the
      // failure through Finish.
      if (!out.ok()) return;
    }
    document->End(out, diff.summary());
  });
}

}  // namespace carcolor
