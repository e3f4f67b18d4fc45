/*
 * Turns each kind of failure into an Outcome: its code, a message put together from the names and
 * numbers passed in, and for file failures a reason kept apart until Text joins the two. Describe
 * is the shared part for bad data: DataFailure adds what the output holds, and both SetFailure
 * overloads add that nothing was written. NotASetFailure works in two passes, first collecting
 * what is wrong, then listing what was found.
 */
#include "core/outcome.h"

#include <algorithm>
#include <vector>

namespace carcolor {

Outcome FileFailure(Failure failure, std::string_view name, std::string reason) {
  std::string_view suffix;
  switch (failure) {
    case Failure::Open: suffix = " - File Open Error"; break;
    case Failure::Seek: suffix = " - File Seek Error"; break;
    case Failure::Read: suffix = " - File Read Error"; break;
    case Failure::UnknownType: suffix = " - Unknown File Type"; break;
    case Failure::Create: suffix = " - File Create Error"; break;
    case Failure::Write: suffix = " - File Write Error"; break;
    // Returns at once, so neither the name nor any reason passed in reaches the user.
    case Failure::Allocation: return {failure, "Memory allocation Error", {}};
    // Listed one by one in place of a default, so that a compiler that warns about unhandled
    // enumerators points here when Failure grows. These come back with an empty message; all but
    // None get their text from functions of their own below.
    case Failure::None:
    case Failure::Inconsistent:
    case Failure::OutputIsInput:
    case Failure::NotAComparison:
    case Failure::DoesNotFit:
    case Failure::NotASet: return {failure, {}, {}};
  }
  return {failure, std::string(name) + std::string(suffix), std::move(reason)};
}

Outcome TooLargeFailure(std::string_view name) {
  return FileFailure(Failure::Read, name,
                     "more than " + std::to_string(kLargestInput) + " bytes, the most an input may hold");
}

std::string Describe(const Inconsistency& inconsistency, std::string_view of_set) {
  using Problem = Inconsistency::Problem;
  // The problem alone decides which file is blamed; the two name problems leave the switch and
  // reach the return below it.
  const InputKind file = [&] {
    switch (inconsistency.problem) {
      case Problem::CarListMissing:
      case Problem::ListOffsetOutside:
      case Problem::ListDecreasing:
      case Problem::ListOutside: return InputKind::ColorData;
      case Problem::RecordOutside:
      case Problem::BlockOutside: return InputKind::CarInfo;
      case Problem::NameEntryOutside:
      case Problem::NameOutside: break;
    }
    return InputKind::ColorText;
  }();
  std::string text = "The " + std::string(KindName(file)) + " file" + std::string(of_set) + " is inconsistent";
  // Ends here because without a car list there is no car number to give.
  if (inconsistency.problem == Problem::CarListMissing) return text + ": it ends before its car list.";

  // Indexes count from 0 and the user's numbers from 1: index 2 with a count of 16 reads "at car 3
  // of 16".
  text += " at car " + std::to_string(inconsistency.car + 1) + " of " + std::to_string(inconsistency.car_count);
  // Built for every problem that gets this far but added only for the two name problems. The
  // colour is shown from 1, the name index as it is: colour 0 with name index 7 reads "colour 1:
  // colour name 7".
  const std::string colour = ", colour " + std::to_string(inconsistency.colour + 1) + ": colour name " +
                             std::to_string(inconsistency.name_index);
  switch (inconsistency.problem) {
    case Problem::ListOffsetOutside: return text + ": the car's colour-list offset lies outside the file.";
    case Problem::ListDecreasing: return text + ": the car's colour list ends before it starts.";
    case Problem::ListOutside: return text + ": the car's colour list lies outside the file.";
    case Problem::RecordOutside: return text + ": the file holds no record for this car.";
    case Problem::BlockOutside: return text + ": the car's colour block lies outside the file.";
    case Problem::NameEntryOutside: return text + colour + " has no entry in the file's name table.";
    case Problem::NameOutside: return text + colour + " lies outside the file.";
    case Problem::CarListMissing: break;
  }
  return text + ".";
}

Outcome DataFailure(const Inconsistency& inconsistency, std::string_view output, DocumentKind kind,
                    std::int64_t cars_written) {
  std::string holds(output);
  // Counts the cars before the bad one: 3 reads "holds the 3 cars before it", 1 has a singular
  // wording, and at 0 the sentence depends on the document's kind.
  if (cars_written > 1)
    holds += " holds the " + std::to_string(cars_written) + " cars before it.";
  else if (cars_written == 1)
    holds += " holds the car before it.";
  else
    holds += kind == DocumentKind::Text ? " is empty." : " holds no cars.";
  return {Failure::Inconsistent, Describe(inconsistency) + " " + holds, {}};
}

Outcome SetFailure(const Inconsistency& inconsistency, bool old_set) {
  return {Failure::Inconsistent,
          Describe(inconsistency, old_set ? " of the old set" : " of the new set") + " Nothing was written.",
          {}};
}

Outcome SetFailure(const Inconsistency& inconsistency) {
  return {Failure::Inconsistent, Describe(inconsistency) + " Nothing was written.", {}};
}

Outcome NotAComparisonFailure(std::string_view name, std::string_view what) {
  return {Failure::NotAComparison, std::string(name) + " - not a comparison: " + std::string(what), {}};
}

Outcome NotASetFailure(std::optional<std::string_view> folder, const NotASet& found,
                       std::span<const std::string> names) {
  static constexpr std::string_view kWithout = "without a signature";
  std::vector<std::string> problems;
  const auto& colortext = found.found[0];
  if (colortext.empty()) {
    if (!found.dropped) problems.push_back("no colortext file (a file " + std::string(kWithout) + ")");
  } else if (colortext.size() > 1) {
    // The entries of found are indexes into names, so names must cover the same files in the same
    // order; an index past its end would read outside the span.
    const auto named =
        std::count_if(colortext.begin(), colortext.end(), [&](std::size_t i) { return NamedAsColortext(names[i]); });
    std::string problem = std::to_string(colortext.size()) + " files " + std::string(kWithout);
    if (!found.dropped)
      problem += named == 0 ? ", none named *.cclatain" : ", " + std::to_string(named) + " named *.cclatain";
    problems.push_back(std::move(problem));
  }
  // Slot 0 was dealt with above, as its files are known by the lack of a signature; from 1 on,
  // found and kSetKinds run in step.
  for (std::size_t k = 1; k < kSetKinds.size(); ++k) {
    const std::string kind(KindName(kSetKinds[k]));
    std::string_view signature = Signature(kSetKinds[k]);
    signature.remove_suffix(1);  // the zero that ends it, which a reader does not see
    if (found.found[k].empty() && !found.dropped)
      problems.push_back("no " + kind + " file (none begins with " + std::string(signature) + ")");
    else if (found.found[k].size() > 1)
      problems.push_back(std::to_string(found.found[k].size()) + " " + kind + " files");
  }
  std::string message = folder ? std::string(*folder) + " - not a set: " : std::string("Not one set: ");
  for (std::size_t p = 0; p < problems.size(); ++p) message += (p == 0 ? "" : ", ") + problems[p];
  message += ". Found: ";
  bool any = false;
  // Files with a signature come first and those without one last. Commas part the files of a kind
  // and semicolons the kinds, as in "carinfo a, b; without a signature c".
  for (std::size_t k : {1, 2, 0}) {
    if (found.found[k].empty()) continue;
    message += (any ? "; " : "") + (k == 0 ? std::string(kWithout) : std::string(KindName(kSetKinds[k])));
    for (std::size_t i = 0; i < found.found[k].size(); ++i) message += (i == 0 ? " " : ", ") + names[found.found[k][i]];
    any = true;
  }
  message += any ? "." : "nothing.";
  return {Failure::NotASet, std::move(message), {}};
}

Outcome DroppedFolderFailure(std::string_view folder) {
  return {Failure::NotASet, std::string(folder) + " is a folder: drop a set's folder alone, or its files", {}};
}

Outcome SameOutputFailure(std::string_view output) {
  return {
      Failure::OutputIsInput,
      std::string(output) + " would be two of the new set's files, for two inputs have its name; nothing was written",
      {}};
}

Outcome DoesNotFitFailure(std::string_view what) {
  return {Failure::DoesNotFit,
          "The patched set does not fit its files: " + std::string(what) + ". Nothing was written.",
          {}};
}

Outcome OutputIsInputFailure(std::string_view output, std::string_view input) {
  return {Failure::OutputIsInput,
          std::string(output) + " is the " + std::string(input) + " input file; nothing was written",
          {}};
}

}  // namespace carcolor
