/*
 * Fills the slots of a LoadedSet file by file; the first failure leaves the later slots untouched,
 * so set(), which dereferences all three images, needs an ok outcome.
 */
#include "files/load_set.h"

#include "files/input_file.h"
#include "platform/program_path.h"

namespace carcolor {

Outcome LoadSet(const std::array<std::string, 3>& paths, NameStyle style, LoadedSet& loaded) {
  for (std::size_t i = 0; i < kSetKinds.size(); ++i) {
    InputFile input = LoadInputFile(paths[i], kSetKinds[i], style(paths[i]));
    if (!input.ok()) return input;
    loaded.images[i] = std::move(input.image);
    loaded.files[i] = input.identity;
    loaded.shown[i] = platform::FileNameOf(paths[i]);
  }
  return {};
}

}  // namespace carcolor
