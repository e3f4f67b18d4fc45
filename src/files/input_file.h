// An input file read whole into an image: opened so that others may read it
// meanwhile and nobody may write it, measured and read in one read (or, for
// a pipe or a device, read to its end as it comes), closed, and tested
// against its kind's signature.
#pragma once

#include <optional>
#include <string_view>

#include "core/input.h"
#include "platform/file_io.h"

namespace carcolor {

struct InputFile : Input {
  std::optional<platform::FileIdentity> identity;  // of the file it came from, when it is stored on a volume
};

// Loads the file at `path` as input `kind`; messages name it `name`.
InputFile LoadInputFile(std::string_view path, InputKind kind, std::string_view name);

// Loads the file at `path`, or standard input for "-", whole and as it is.
InputFile LoadFile(std::string_view path, std::string_view name);

// Blocks for images, made of large pages where the system has them.
ImageBlock FileDataBlock(std::size_t size) noexcept;

}  // namespace carcolor
