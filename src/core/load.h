// Loading an input file whole into memory, with its signature test.
#pragma once

#include <optional>
#include <string_view>

#include "core/car_files.h"
#include "core/image.h"
#include "core/outcome.h"
#include "platform/file_io.h"

namespace carcolor {

struct LoadResult : Outcome {
  std::optional<Image> image;                      // when the load went through
  std::optional<platform::FileIdentity> identity;  // of the file it came from, when it is stored on a volume
};

// Opens the file without sharing, measures it, reads it with one read into
// one allocation, closes it and tests its signature. A failed load returns
// no image and the message for it.
LoadResult LoadInput(std::string_view path, InputKind kind);

}  // namespace carcolor
