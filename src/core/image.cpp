/*
 * Keeps a file's bytes in one heap or caller-supplied block with a zero byte after them. Allocate,
 * Copy and Adopt build an Image and place that zero; Copy goes through Allocate. A null block
 * marks an image that was moved from, and the accessors then give an empty result.
 */
#include "core/image.h"

#include <algorithm>
#include <limits>
#include <new>

namespace carcolor {
namespace {

// The terminator alone, in static storage, so a default view has a byte to point at.
constexpr std::uint8_t kEmptyFile[1] = {0};

void FreeHeapBlock(std::uint8_t* data, std::size_t) noexcept {
  delete[] data;
}

}  // namespace

ImageView::ImageView() noexcept : bytes_(kEmptyFile), file_size_(0) {}

ImageBlock HeapBlock(std::size_t size) noexcept {
  // The throwing new[] aborts under the sanitizer's allocator instead of
  // throwing, so ask for a null instead.
  return {new (std::nothrow) std::uint8_t[size], size, &FreeHeapBlock};
}

std::optional<Image> Image::Allocate(std::int32_t file_size, ImageAllocator allocator) noexcept {
  if (file_size < 0) return std::nullopt;
  // Uninitialised on purpose: the read fills it, and zeroing a large file
  // first would cost as much as the read.
  const std::size_t size = static_cast<std::size_t>(file_size) + 1;
  // Widened before adding one, so a file of 0x7FFFFFFF bytes asks for 0x80000000 without signed
  // overflow.
  const ImageBlock block = allocator(size);
  if (block.data == nullptr) return std::nullopt;
  Image image(block, file_size);
  image.bytes_and_zero()[static_cast<std::size_t>(file_size)] = 0;
  return image;
}

std::optional<Image> Image::Copy(std::span<const std::uint8_t> file_bytes) noexcept {
  if (file_bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  std::optional<Image> image = Allocate(static_cast<std::int32_t>(file_bytes.size()));
  if (image) std::copy(file_bytes.begin(), file_bytes.end(), image->file_bytes().begin());
  return image;
}

std::optional<Image> Image::Adopt(const ImageBlock& block, std::int32_t file_size) noexcept {
  if (block.data == nullptr) return std::nullopt;
  // Takes ownership before the size check, so a refusal releases the block. A block of 10 bytes
  // holds at most 9 of file.
  Image image(block, file_size);
  if (file_size < 0 || static_cast<std::size_t>(file_size) >= block.size) return std::nullopt;
  image.bytes_and_zero()[static_cast<std::size_t>(file_size)] = 0;
  return image;
}

void Image::Truncate(std::int32_t file_size) noexcept {
  // Only shrinks: cutting 10 bytes to 4 writes the zero at index 4, and the block keeps its size
  // for release.
  if (!block_ || file_size < 0 || file_size >= file_size_) return;
  file_size_ = file_size;
  bytes_and_zero()[static_cast<std::size_t>(file_size)] = 0;
}

std::span<std::uint8_t> Image::bytes_and_zero() const noexcept {
  if (!block_) return {};
  return {block_.get(), static_cast<std::size_t>(file_size_) + 1};
}

std::span<std::uint8_t> Image::file_bytes() noexcept {
  return bytes_and_zero().first(block_ ? static_cast<std::size_t>(file_size_) : 0);
}

// Borrows the block, so the view must not outlive it.
ImageView Image::view() const noexcept {
  if (!block_) return {};
  return ImageView(bytes_and_zero(), file_size_);
}

}  // namespace carcolor
