#include "core/outcome.h"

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
    case Failure::Allocation: return {failure, "Memory allocation Error", {}};
    case Failure::None:
    case Failure::Inconsistent:
    case Failure::OutputIsInput:
    case Failure::NotAComparison:
    case Failure::DoesNotFit: return {failure, {}, {}};
  }
  return {failure, std::string(name) + std::string(suffix), std::move(reason)};
}

Outcome TooLargeFailure(std::string_view name) {
  return FileFailure(Failure::Read, name,
                     "more than " + std::to_string(kLargestInput) + " bytes, the most an input may hold");
}

std::string Describe(const Inconsistency& inconsistency, std::string_view of_set) {
  using Problem = Inconsistency::Problem;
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
  if (inconsistency.problem == Problem::CarListMissing) return text + ": it ends before its car list.";

  text += " at car " + std::to_string(inconsistency.car + 1) + " of " + std::to_string(inconsistency.car_count);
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
