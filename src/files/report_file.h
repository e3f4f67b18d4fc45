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
#include "files/output_file.h"
#include "platform/file_io.h"

namespace carcolor {

// The files a set was loaded from, colortext, colordata and carinfo, as
// their loads found them: a document is never written over one of them.
using SetFiles = std::array<std::optional<platform::FileIdentity>, 3>;

// The kinds of a set's three files, in the order they are given.
inline constexpr std::array kSetKinds = {InputKind::ColorText, InputKind::ColorData, InputKind::CarInfo};

// A set's three files, colortext, colordata and carinfo, loaded whole.
struct LoadedSet {
  std::array<std::optional<Image>, 3> images;
  SetFiles files;
  std::array<std::string, 3> shown;  // each file's name as the documents show it

  CarSet set() const { return {images[0]->view(), images[1]->view(), images[2]->view()}; }
  InputNames shown_names() const { return {shown[0], shown[1], shown[2]}; }
};

// Loads the files at `paths` in order into `loaded`; the first failure ends
// it, its message naming the file in `style`.
Outcome LoadSet(const std::array<std::string, 3>& paths, NameStyle style, LoadedSet& loaded);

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
