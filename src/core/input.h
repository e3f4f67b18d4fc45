// One input file as the core takes it: its bytes in an image, tested against
// the signature of its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/car_files.h"
#include "core/image.h"
#include "core/outcome.h"

namespace carcolor {

struct Input : Outcome {
  std::optional<Image> image;  // when it is an input of its kind
};

// The image of a file of `kind`, which messages name `name`: kept when it
// has its kind's signature, " - Unknown File Type" when it has not.
Input CheckInput(InputKind kind, std::string_view name, Image image);

// The same for a copy of `bytes`; "Memory allocation Error" when there is no
// room for the copy.
Input MakeInput(InputKind kind, std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace carcolor
