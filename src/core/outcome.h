// What a step from the input bytes to a written document came to, and every
// message the user is told of it: built here and nowhere else. The layer that
// met a system failure adds the system's reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/car_files.h"
#include "core/document.h"
#include "core/set_folder.h"

namespace carcolor {

enum class Failure {
  None,
  Open,
  Seek,
  Allocation,
  Read,
  UnknownType,
  Create,
  Write,
  Inconsistent,
  OutputIsInput,
  NotAComparison,
  DoesNotFit,
  NotASet
};

struct Outcome {
  Failure failure = Failure::None;
  std::string message;  // what the user is told; empty when all went well
  std::string reason;   // the system's words for the failure, if it had any

  bool ok() const noexcept { return failure == Failure::None; }
  // The message and the reason, as a line for the user.
  std::string Text() const { return reason.empty() ? message : message + ": " + reason; }
};

// The file `name` followed by " - File Open Error" and the like, or "Memory
// allocation Error" alone; `reason` is the system's.
Outcome FileFailure(Failure failure, std::string_view name, std::string reason = {});

// The file `name` is larger than an input may be (kLargestInput bytes):
// " - File Read Error" with the bound as its reason.
Outcome TooLargeFailure(std::string_view name);

// A sentence for the user, such as "The carinfo file is inconsistent at car 3
// of 16: the file holds no record for this car."; `of_set` names the set
// after "file" where there are two (" of the old set").
std::string Describe(const Inconsistency& inconsistency, std::string_view of_set = {});

// One of the two sets compared is inconsistent; nothing was written.
Outcome SetFailure(const Inconsistency& inconsistency, bool old_set);

// The one set a tool reads is inconsistent; nothing was written.
Outcome SetFailure(const Inconsistency& inconsistency);

// The file `name` is not a comparison as carcolor-diff writes it: `what` is
// wrong, and where.
Outcome NotAComparisonFailure(std::string_view name, std::string_view what);

// The files of the folder `folder`, or the files dropped (no folder), are
// not one set: what is wrong, and what was found, named as `names` (the
// files the rule was given, in its order) show them.
Outcome NotASetFailure(std::optional<std::string_view> folder, const NotASet& found,
                       std::span<const std::string> names);

// The folder `folder` was dropped with other files or folders.
Outcome DroppedFolderFailure(std::string_view folder);

// Two of a new set's files would be `output`, for two inputs have its name.
Outcome SameOutputFailure(std::string_view output);

// The set a patch would make does not fit its files: `what` does not.
Outcome DoesNotFitFailure(std::string_view what);

// What is inconsistent in a set, and what the output holds: `output`, named
// as the sentence starts with it, got the `cars_written` cars before the bad
// one in `kind`'s form.
Outcome DataFailure(const Inconsistency& inconsistency, std::string_view output, DocumentKind kind,
                    std::int64_t cars_written);

// The output `output` is an input file, `input` ("colortext", "old
// colortext"), and was left alone.
Outcome OutputIsInputFailure(std::string_view output, std::string_view input);

}  // namespace carcolor
