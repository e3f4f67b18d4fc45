// From loaded inputs, or from the paths of three input files, to a written
// document: one call, and one result with the message the user is shown.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "core/car_files.h"
#include "core/document.h"
#include "core/outcome.h"
#include "platform/file_io.h"

namespace carcolor {

// Where a document goes: a file, created or emptied, or standard output.
struct Destination {
  std::optional<std::string> path;  // standard output when there is none

  static Destination File(std::string path) { return {std::move(path)}; }
  static Destination StandardOutput() { return {}; }
  // The path, or "standard output", as messages name it.
  std::string Name() const { return path.value_or("standard output"); }
};

// The files a set was loaded from, colortext, colordata and carinfo, as
// their loads found them: a document is never written over one of them.
using InputFiles = std::array<std::optional<platform::FileIdentity>, 3>;

// Writes the document of `set` to `destination`, unless the destination is
// one of the input files, whatever names it; it is emptied only once that is
// known. The document is written when its output is closed: a failure the
// system reports only then is a failed write. On inconsistent data it keeps
// what was written of the cars before the bad one.
Outcome WriteReport(const CarSet& set, const InputFiles& inputs, DocumentKind kind, const Destination& destination,
                    std::size_t batch_bytes, const DocumentSources& sources = {});

struct ReportRequest {
  std::array<std::string, 3> inputs;  // colortext, colordata, carinfo
  DocumentKind kind = DocumentKind::Text;
  Destination output = Destination::StandardOutput();
};

// Loads the three inputs in order, then writes the document in batches. The
// first failure ends it; the output is not touched before all three inputs
// are loaded.
Outcome MakeReport(const ReportRequest& request);

}  // namespace carcolor
