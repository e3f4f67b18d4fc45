// From loaded inputs, or from the paths of three input files, to a document
// in a file or on standard output: one call, and one outcome with the
// message the user is shown.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/car_files.h"
#include "core/document.h"
#include "core/image.h"
#include "core/outcome.h"
#include "files/load_set.h"
#include "files/output_file.h"
#include "platform/file_io.h"

namespace carcolor {

// Writes the document of `set` to `destination` in `batch_bytes` (as
// OutputFile takes them); on inconsistent data it keeps what was written of
// the cars before the bad one, and says so.
Outcome WriteReport(const CarSet& set, const SetFiles& files, DocumentKind kind, Destination destination,
                    std::size_t batch_bytes, const InputNames& names = {}, NameStyle style = AsItIs);

struct ReportRequest {
  std::array<std::string, 3> inputs;  // colortext, colordata, carinfo
  DocumentKind kind = DocumentKind::Text;
  Destination output = Destination::StandardOutput();
  NameStyle style = AsItIs;  // how messages show the files' names
};

// Loads the three inputs in order, then writes the document in batches. The
// first failure ends it; the output is not touched before all three inputs
// are loaded.
Outcome MakeReport(const ReportRequest& request);

}  // namespace carcolor
