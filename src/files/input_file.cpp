#include "files/input_file.h"

#include <cstring>
#include <utility>

namespace carcolor {
namespace {

void FreeFileDataBlock(std::uint8_t* data, std::size_t size) noexcept {
  platform::FreePages({reinterpret_cast<std::byte*>(data), size});
}

InputFile Failed(Failure failure, std::string_view name, std::string reason = {}) {
  return {{FileFailure(failure, name, std::move(reason)), std::nullopt}, std::nullopt};
}

// A file: one seek for its size, one allocation, one read.
InputFile ReadFile(platform::FileHandle file, std::string_view name, std::optional<Image>& image) {
  const std::int32_t size = platform::Seek(file, 0, platform::SeekOrigin::End);
  if (size < 0) return Failed(Failure::Seek, name);
  image = Image::Allocate(size, FileDataBlock);
  if (!image) return Failed(Failure::Allocation, name);
  platform::Seek(file, 0, platform::SeekOrigin::Start);
  const std::int32_t read = platform::Read(file, std::as_writable_bytes(image->file_bytes()));
  if (read != size) return Failed(Failure::Read, name);
  return {};
}

// A stream: read as it comes into an image twice as large each time it
// fills.
InputFile ReadStream(platform::FileHandle stream, std::string_view name, std::optional<Image>& image) {
  std::int32_t capacity = 1 << 16;
  std::optional<Image> buffer = Image::Allocate(capacity, FileDataBlock);
  std::int32_t size = 0;
  for (;;) {
    if (!buffer) return Failed(Failure::Allocation, name);
    const std::span<std::uint8_t> room = buffer->file_bytes().subspan(static_cast<std::size_t>(size));
    const std::int32_t read = platform::Read(stream, std::as_writable_bytes(room));
    if (read < 0) return Failed(Failure::Read, name);
    size += read;
    if (static_cast<std::size_t>(read) < room.size()) break;
    if (capacity == kLargestInput) {
      std::byte more;
      if (platform::Read(stream, std::span(&more, 1)) != 0) return {{TooLargeFailure(name), std::nullopt}, std::nullopt};
      break;
    }
    capacity = capacity > kLargestInput / 2 ? kLargestInput : 2 * capacity;
    std::optional<Image> larger = Image::Allocate(capacity, FileDataBlock);
    if (larger) std::memcpy(larger->file_bytes().data(), buffer->file_bytes().data(), static_cast<std::size_t>(size));
    buffer = std::move(larger);
  }
  buffer->Truncate(size);
  image = std::move(buffer);
  return {};
}

}  // namespace

ImageBlock FileDataBlock(std::size_t size) noexcept {
  if (const platform::Pages pages = platform::AllocatePages(size); pages.data != nullptr)
    return {reinterpret_cast<std::uint8_t*>(pages.data), pages.mapped, &FreeFileDataBlock};
  return HeapBlock(size);
}

InputFile LoadInputFile(std::string_view path, InputKind kind, std::string_view name) {
  platform::File file(platform::OpenForReading(path));
  if (!file.IsOpen()) return Failed(Failure::Open, name, platform::LastFailureReason());
  std::optional<Image> image;
  InputFile read =
      platform::IsStream(file.Handle()) ? ReadStream(file.Handle(), name, image) : ReadFile(file.Handle(), name, image);
  if (!read.ok()) return read;
  const std::optional<platform::FileIdentity> identity = platform::IdentityOf(file.Handle());
  file.Close();
  return {CheckInput(kind, name, std::move(*image)), identity};
}

}  // namespace carcolor
