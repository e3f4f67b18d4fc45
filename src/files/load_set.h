// A set's three files, colortext, colordata and carinfo, loaded whole, and
// what the tools' documents need of them: the set, the files' identities
// and their names.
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

struct LoadedSet {
  std::array<std::optional<Image>, 3> images;
  SetFiles files;
  std::array<std::string, 3> shown;  // each file's name as the report's documents show it

  CarSet set() const { return {images[0]->view(), images[1]->view(), images[2]->view()}; }
  InputNames shown_names() const { return {shown[0], shown[1], shown[2]}; }
};

// Loads the files at `paths` in order into `loaded`; the first failure ends
// it, its message naming the file in `style`.
Outcome LoadSet(const std::array<std::string, 3>& paths, NameStyle style, LoadedSet& loaded);

}  // namespace carcolor
