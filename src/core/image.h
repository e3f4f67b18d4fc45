// A loaded input file: its bytes followed by one zero byte, so that a string
// running to the end of the file still ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/byte_reader.h"
#include "platform/file_io.h"

namespace carcolor {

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

// Owns the bytes of one loaded file and its terminator, nothing more.
class Image {
 public:
  // Room for a file of `file_size` bytes, terminator already in place; no
  // image when memory runs out.
  static std::optional<Image> Allocate(std::int32_t file_size) noexcept;

  // What is moved from is left an empty file.
  Image(Image&& other) noexcept : bytes_(std::move(other.bytes_)), file_size_(std::exchange(other.file_size_, 0)) {}
  Image& operator=(Image&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    file_size_ = std::exchange(other.file_size_, 0);
    return *this;
  }

  std::int32_t file_size() const noexcept { return file_size_; }
  // Where the file's bytes go; the terminator after them stays.
  std::span<std::uint8_t> file_bytes() noexcept;
  ImageView view() const noexcept;

 private:
  Image(platform::FileBuffer bytes, std::int32_t file_size) noexcept
      : bytes_(std::move(bytes)), file_size_(file_size) {}

  // The file's bytes and the terminator; none once moved from.
  std::span<std::uint8_t> bytes_and_zero() const noexcept;

  platform::FileBuffer bytes_;
  std::int32_t file_size_;
};

}  // namespace carcolor
