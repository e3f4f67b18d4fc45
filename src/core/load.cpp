#include "core/load.h"

#include <new>

#include "platform/file_io.h"

namespace carcolor {

LoadResult LoadInput(const char* path, InputKind kind) {
  rtl::File file(rtl::FileOpen(path, rtl::kOpenRead));
  if (!file.IsOpen()) return {LoadFailure::Open};
  const std::int32_t size = rtl::FileSeek(file.Handle(), 0, rtl::kSeekEnd);
  if (size < 0) return {LoadFailure::Seek};

  // Uninitialised on purpose: the read fills it, and zeroing a large file
  // first would cost as much as the read. Plain new[] throws where the
  // sanitizer's allocator cannot return, so ask for a null instead.
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size) + 1]);
  if (!image) return {LoadFailure::Allocation};

  rtl::FileSeek(file.Handle(), 0, rtl::kSeekStart);
  const std::span<std::uint8_t> bytes(image.get(), static_cast<std::size_t>(size));
  if (rtl::FileRead(file.Handle(), std::as_writable_bytes(bytes)) != size) return {LoadFailure::Read};
  file.Close();

  if (!HasSignature(kind, bytes)) return {LoadFailure::UnknownType};
  image[static_cast<std::size_t>(size)] = 0;
  return {LoadFailure::None, std::move(image), size};
}

std::string LoadFailureMessage(std::string_view path, LoadFailure failure) {
  std::string_view suffix;
  switch (failure) {
    case LoadFailure::Open: suffix = " - File Open Error"; break;
    case LoadFailure::Seek: suffix = " - File Seek Error"; break;
    case LoadFailure::Read: suffix = " - File Read Error"; break;
    case LoadFailure::UnknownType: suffix = " - Unknown File Type"; break;
    case LoadFailure::Allocation: return "Memory allocation Error";
    case LoadFailure::None: return {};
  }
  return std::string(path) + std::string(suffix);
}

}  // namespace carcolor
