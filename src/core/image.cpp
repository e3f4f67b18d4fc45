#include "core/image.h"

namespace carcolor {
namespace {

constexpr std::uint8_t kEmptyFile[1] = {0};

}  // namespace

ImageView::ImageView() noexcept : bytes_(kEmptyFile), file_size_(0) {}

std::optional<Image> Image::Allocate(std::int32_t file_size) noexcept {
  if (file_size < 0) return std::nullopt;
  // Uninitialised on purpose: the read fills it, and zeroing a large file
  // first would cost as much as the read.
  std::optional<platform::FileBuffer> bytes = platform::FileBuffer::Allocate(static_cast<std::size_t>(file_size) + 1);
  if (!bytes) return std::nullopt;
  Image image(std::move(*bytes), file_size);
  image.bytes_and_zero().back() = 0;
  return image;
}

std::span<std::uint8_t> Image::bytes_and_zero() const noexcept {
  const std::span<std::byte> bytes = bytes_.bytes();
  return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

std::span<std::uint8_t> Image::file_bytes() noexcept {
  return bytes_and_zero().first(bytes_and_zero().empty() ? 0 : static_cast<std::size_t>(file_size_));
}

ImageView Image::view() const noexcept {
  if (bytes_and_zero().empty()) return {};
  return ImageView(bytes_and_zero(), file_size_);
}

}  // namespace carcolor
