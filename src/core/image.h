// A loaded input file: its bytes followed by one zero byte, so that a string
// running to the end of the file still ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "core/byte_reader.h"

namespace carcolor {

// The largest input, regular file or stream: what a signed 32-bit size holds.
inline constexpr std::int32_t kLargestInput = 0x7FFFFFFF;

// What the layouts read: the bytes of a file and the zero after them.
class ImageView {
 public:
  // An empty file.
  ImageView() noexcept;

  std::int32_t file_size() const noexcept { return file_size_; }
  // The file's bytes and the terminator.
  ByteReader reader() const noexcept { return ByteReader(bytes_); }

 private:
  friend class Image;
  ImageView(std::span<const std::uint8_t> bytes_and_zero, std::int32_t file_size) noexcept
      : bytes_(bytes_and_zero), file_size_(file_size) {}

  std::span<const std::uint8_t> bytes_;
  std::int32_t file_size_;
};

// Memory an image is kept in, from whoever provides it: `size` bytes or
// more at `data`, given back by `release` with the same data and size.
struct ImageBlock {
  using Release = void (*)(std::uint8_t* data, std::size_t size) noexcept;
  std::uint8_t* data = nullptr;  // none when memory ran out
  std::size_t size = 0;
  Release release = nullptr;
};

// A block of at least `size` bytes, or one without data.
using ImageAllocator = ImageBlock (*)(std::size_t size) noexcept;

// Blocks from the heap.
ImageBlock HeapBlock(std::size_t size) noexcept;

// Owns the bytes of one loaded file and its terminator, nothing more.
class Image {
 public:
  // Room for a file of `file_size` bytes, terminator already in place; no
  // image when memory runs out.
  static std::optional<Image> Allocate(std::int32_t file_size, ImageAllocator allocator = HeapBlock) noexcept;
  // An image of a copy of `file_bytes`; none when memory runs out or they
  // are longer than a file can be.
  static std::optional<Image> Copy(std::span<const std::uint8_t> file_bytes) noexcept;
  // The image of the `file_size` bytes a caller put at the start of `block`,
  // which has room for the terminator after them and is given back as it
  // says; none, with the block given back, when it has not.
  static std::optional<Image> Adopt(const ImageBlock& block, std::int32_t file_size) noexcept;

  // What is moved from is left an empty file.
  Image(Image&& other) noexcept : block_(std::move(other.block_)), file_size_(std::exchange(other.file_size_, 0)) {}
  Image& operator=(Image&& other) noexcept {
    block_ = std::move(other.block_);
    file_size_ = std::exchange(other.file_size_, 0);
    return *this;
  }

  std::int32_t file_size() const noexcept { return file_size_; }
  // Keeps the first `file_size` bytes, no more than it holds, with the
  // terminator after them.
  void Truncate(std::int32_t file_size) noexcept;
  // Where the file's bytes go; the terminator after them stays.
  std::span<std::uint8_t> file_bytes() noexcept;
  ImageView view() const noexcept;

 private:
  struct Free {
    ImageBlock::Release release = nullptr;
    std::size_t size = 0;
    void operator()(std::uint8_t* data) const noexcept { release(data, size); }
  };
  Image(const ImageBlock& block, std::int32_t file_size) noexcept
      : block_(block.data, Free{block.release, block.size}), file_size_(file_size) {}

  // The file's bytes and the terminator; none once moved from.
  std::span<std::uint8_t> bytes_and_zero() const noexcept;

  std::unique_ptr<std::uint8_t[], Free> block_;
  std::int32_t file_size_;
};

}  // namespace carcolor
