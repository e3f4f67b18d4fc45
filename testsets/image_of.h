// A set's file bytes as the loader holds them: an image of exactly those
// bytes and one zero, in an allocation of that size, so that a sanitizer
// sees any read past them.
#pragma once

#include <algorithm>
#include <new>
#include <span>

#include "core/image.h"

namespace carcolor::testing {

inline Image ImageOf(std::span<const std::uint8_t> file_bytes) {
  std::optional<Image> image = Image::Allocate(static_cast<std::int32_t>(file_bytes.size()));
  if (!image) throw std::bad_alloc();
  std::copy(file_bytes.begin(), file_bytes.end(), image->file_bytes().begin());
  return std::move(*image);
}

}  // namespace carcolor::testing
