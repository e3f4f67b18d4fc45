#include "core/image.h"

#include <algorithm>
#include <new>

namespace carcolor {
namespace {

constexpr std::uint8_t kEmptyFile[1] = {0};

}  // namespace

ImageView::ImageView() noexcept : bytes_(kEmptyFile), file_size_(0) {}

std::optional<Image> Image::Allocate(std::int32_t file_size) noexcept {
  if (file_size < 0) return std::nullopt;
  const std::size_t size = static_cast<std::size_t>(file_size);
  // Uninitialised on purpose: the read fills it, and zeroing a large file
  // first would cost as much as the read. The throwing new[] aborts under the
  // sanitizer's allocator instead of throwing, so ask for a null instead.
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size + 1]);
  if (!bytes) return std::nullopt;
  bytes[size] = 0;
  return Image(std::move(bytes), file_size);
}

Image Image::CopyOf(std::span<const std::uint8_t> file_bytes) {
  auto bytes = std::make_unique<std::uint8_t[]>(file_bytes.size() + 1);
  std::copy(file_bytes.begin(), file_bytes.end(), bytes.get());
  return Image(std::move(bytes), static_cast<std::int32_t>(file_bytes.size()));
}

std::span<std::uint8_t> Image::file_bytes() noexcept {
  if (!bytes_) return {};
  return {bytes_.get(), static_cast<std::size_t>(file_size_)};
}

ImageView Image::view() const noexcept {
  if (!bytes_) return {};
  return ImageView({bytes_.get(), static_cast<std::size_t>(file_size_) + 1}, file_size_);
}

}  // namespace carcolor
