// What a step from the input files to a written document came to, and what
// the user is told of it.
#pragma once

#include <string>
#include <string_view>

#include "core/car_files.h"
#include "core/document.h"

namespace carcolor {

enum class Failure { None, Open, Seek, Allocation, Read, UnknownType, Create, Write, Inconsistent, OutputIsInput };

struct Outcome {
  Failure failure = Failure::None;
  std::string message;  // what the user is told; empty when all went well
  std::string reason;   // the system's words for an open, create or write failure, if it had any

  bool ok() const noexcept { return failure == Failure::None; }
};

// The file named by its path followed by " - File Open Error" and the like,
// or "Memory allocation Error" alone; with the system's reason where it gave
// one.
Outcome FileFailure(Failure failure, std::string_view path);

// What is inconsistent in a set, and what the output holds: `output`, named
// as the sentence starts with it, got the `cars_written` cars before the bad
// one in `kind`'s form.
Outcome DataFailure(const Inconsistency& inconsistency, std::string_view output, DocumentKind kind,
                    std::int64_t cars_written);

// The output would overwrite the input of this kind.
Outcome OutputIsInputFailure(std::string_view output, InputKind input);

}  // namespace carcolor
