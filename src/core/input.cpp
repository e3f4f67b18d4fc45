/*
 * MakeInput copies the bytes and hands the image to CheckInput, which keeps it only if the
 * signature matches.
 */
#include "core/input.h"

#include <utility>

namespace carcolor {

Input CheckInput(InputKind kind, std::string_view name, Image image) {
  // The image was passed by value, so a mismatch frees it.
  if (!HasSignature(kind, image.file_bytes())) return {FileFailure(Failure::UnknownType, name), std::nullopt};
  return {Outcome{}, std::move(image)};
}

Input MakeInput(InputKind kind, std::string_view name, std::span<const std::uint8_t> bytes) {
  std::optional<Image> image = Image::Copy(bytes);
  if (!image) return {FileFailure(Failure::Allocation, name), std::nullopt};
  return CheckInput(kind, name, std::move(*image));
}

}  // namespace carcolor
