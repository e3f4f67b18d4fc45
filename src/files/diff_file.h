// From the paths of two sets' six files to the document of what changed
// between them: one call, and one outcome with the message the user is shown.
#pragma once

#include <array>
#include <string>

#include "core/document.h"
#include "core/outcome.h"
#include "files/output_file.h"

namespace carcolor {

struct DiffRequest {
  std::array<std::string, 3> old_inputs, new_inputs;  // colortext, colordata, carinfo
  DocumentKind kind = DocumentKind::Text;
  Destination output = Destination::StandardOutput();
  NameStyle style = AsItIs;
};

struct DiffOutcome : Outcome {
  bool differ = false;  // the sets differ; the document says how
};

// Loads the six inputs, old then new, compares the sets and writes the
// document. The output is not touched before both sets are read whole.
DiffOutcome MakeDiff(const DiffRequest& request);

}  // namespace carcolor
