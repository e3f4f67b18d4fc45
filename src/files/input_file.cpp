#include "files/input_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace carcolor {
namespace {

void FreeFileDataBlock(std::uint8_t* data, std::size_t size) noexcept {
  platform::FreePages({reinterpret_cast<std::byte*>(data), size});
}

InputFile Failed(Outcome outcome) {
  return {{std::move(outcome), std::nullopt}, std::nullopt};
}

InputFile Failed(Failure failure, std::string_view name, std::string reason = {}) {
  return Failed(FileFailure(failure, name, std::move(reason)));
}

// A file: one seek for its size, one allocation, one read.
InputFile ReadFile(platform::FileHandle file, std::string_view name, std::optional<Image>& image) {
  const std::int32_t size = platform::Seek(file, 0, platform::SeekOrigin::End);
  if (size < 0) return Failed(Failure::Seek, name, platform::LastFailureReason());
  image = Image::Allocate(size, FileDataBlock);
  if (!image) return Failed(Failure::Allocation, name);
  platform::Seek(file, 0, platform::SeekOrigin::Start);
  const std::int32_t read = platform::Read(file, std::as_writable_bytes(image->file_bytes()));
  if (read < 0) return Failed(Failure::Read, name, platform::LastFailureReason());
  if (read != size)
    return Failed(Failure::Read, name,
                  "it gave " + std::to_string(read) + " of the " + std::to_string(size) + " bytes it measured");
  return {};
}

// Memory for a stream's bytes that grows as they come: made of pages that
// the system moves without copying them where it has such pages, so that a
// stream costs about its size, as a file does; from the heap, twice as large
// each time, where it has not.
class StreamBlock {
 public:
  StreamBlock() = default;
  StreamBlock(const StreamBlock&) = delete;
  StreamBlock& operator=(const StreamBlock&) = delete;
  ~StreamBlock() {
    if (block_.data != nullptr) block_.release(block_.data, block_.size);
  }

  std::size_t size() const noexcept { return block_.size; }
  std::span<std::byte> bytes() const noexcept { return {reinterpret_cast<std::byte*>(block_.data), block_.size}; }

  // More room, the first `kept` bytes kept, at most `most` bytes in all;
  // false when there is none.
  bool Grow(std::size_t kept, std::size_t most) noexcept {
    if (block_.release == &FreeFileDataBlock) {
      const platform::Pages resized = platform::ResizePages({reinterpret_cast<std::byte*>(block_.data), block_.size},
                                                            std::min(most, block_.size + block_.size / 8));
      if (resized.data == nullptr) return false;
      block_ = {reinterpret_cast<std::uint8_t*>(resized.data), resized.mapped, &FreeFileDataBlock};
      return true;
    }
    const ImageBlock larger = FileDataBlock(std::min(most, std::max<std::size_t>(kFirstRoom, 2 * block_.size)));
    if (larger.data == nullptr) return false;
    if (kept > 0) std::memcpy(larger.data, block_.data, kept);
    if (block_.data != nullptr) block_.release(block_.data, block_.size);
    block_ = larger;
    return true;
  }

  // The block, which the caller then gives back.
  ImageBlock Release() noexcept { return std::exchange(block_, ImageBlock{}); }

 private:
  static constexpr std::size_t kFirstRoom = std::size_t{1} << 16;
  ImageBlock block_;
};

// A stream: read as it comes into a block that grows as it fills, up to
// one byte more than the largest input, which tells a stream too large.
InputFile ReadStream(platform::FileHandle stream, std::string_view name, std::optional<Image>& image) {
  constexpr std::size_t kMost = std::size_t{kLargestInput} + 1;
  StreamBlock block;
  std::size_t size = 0;
  for (;;) {
    const std::size_t capacity = std::min(block.size(), kMost);
    if (size == capacity) {
      if (size == kMost) return Failed(TooLargeFailure(name));
      if (!block.Grow(size, kMost)) return Failed(Failure::Allocation, name);
      continue;
    }
    const std::span<std::byte> room = block.bytes().subspan(size, capacity - size);
    const std::int32_t read = platform::Read(stream, room);
    if (read < 0) return Failed(Failure::Read, name, platform::LastFailureReason());
    size += static_cast<std::size_t>(read);
    if (static_cast<std::size_t>(read) < room.size()) break;
  }
  // A block always has room after what came: the stream ended short of it.
  image = Image::Adopt(block.Release(), static_cast<std::int32_t>(size));
  if (!image) return Failed(Failure::Allocation, name);
  return {};
}

}  // namespace

ImageBlock FileDataBlock(std::size_t size) noexcept {
  if (const platform::Pages pages = platform::AllocatePages(size); pages.data != nullptr)
    return {reinterpret_cast<std::uint8_t*>(pages.data), pages.mapped, &FreeFileDataBlock};
  return HeapBlock(size);
}

InputFile LoadFile(std::string_view path, std::string_view name) {
  const bool standard_input = path == "-";
  platform::File file(standard_input ? platform::StandardInput() : platform::OpenForReading(path));
  if (!file.IsOpen()) return Failed(Failure::Open, name, platform::LastFailureReason());
  std::optional<Image> image;
  InputFile read =
      platform::IsStream(file.Handle()) ? ReadStream(file.Handle(), name, image) : ReadFile(file.Handle(), name, image);
  if (!read.ok()) return read;
  read.image = std::move(image);
  read.identity = platform::IdentityOf(file.Handle());
  // Standard input stays open for the rest of the program, as it came.
  if (standard_input) (void)file.Release();
  return read;
}

InputFile LoadInputFile(std::string_view path, InputKind kind, std::string_view name) {
  InputFile loaded = LoadFile(path, name);
  if (!loaded.ok()) return loaded;
  return {CheckInput(kind, name, std::move(*loaded.image)), loaded.identity};
}

}  // namespace carcolor
