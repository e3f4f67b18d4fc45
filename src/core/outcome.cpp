#include "core/outcome.h"

#include "platform/file_io.h"

namespace carcolor {

Outcome FileFailure(Failure failure, std::string_view path) {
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
    case Failure::OutputIsInput: return {failure, {}, {}};
  }
  const bool system_failure = failure == Failure::Open || failure == Failure::Create || failure == Failure::Write;
  return {failure, std::string(path) + std::string(suffix), system_failure ? platform::LastFailureReason() : ""};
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

Outcome OutputIsInputFailure(std::string_view output, InputKind input) {
  return {Failure::OutputIsInput,
          std::string(output) + " is the " + std::string(KindName(input)) + " input file; nothing was written",
          {}};
}

}  // namespace carcolor
