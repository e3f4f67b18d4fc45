// Loading an input file whole into memory, with its signature test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/car_files.h"

namespace carcolor {

enum class LoadFailure { None, Open, Seek, Allocation, Read, UnknownType };

struct LoadResult {
  LoadFailure failure = LoadFailure::None;
  // On success: the file's bytes, then a zero byte at [size].
  std::unique_ptr<std::uint8_t[]> image{};
  std::int32_t size = 0;

  ImageView view() const noexcept { return ImageView(image.get(), size); }
};

// Opens the file without sharing, measures it, reads it with one read into
// one allocation, closes it and tests its signature. A failed load returns
// no image.
LoadResult LoadInput(const char* path, InputKind kind);

// What the user is told: the path followed by " - File Open Error" and the
// like, or "Memory allocation Error".
std::string LoadFailureMessage(std::string_view path, LoadFailure failure);

}  // namespace carcolor
