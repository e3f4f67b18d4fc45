#include <new>

#include "platform/file_io.h"
#include "platform/pages.h"

namespace platform {

std::optional<FileBuffer> FileBuffer::Allocate(std::size_t size) noexcept {
  if (const Pages pages = AllocatePages(size); pages.data != nullptr) return FileBuffer(pages.data, size, pages.mapped);
  // The throwing new[] aborts under the sanitizer's allocator instead of
  // throwing, so ask for a null instead.
  std::byte* data = new (std::nothrow) std::byte[size];
  if (data == nullptr) return std::nullopt;
  return FileBuffer(data, size, 0);
}

void FileBuffer::Release::operator()(std::byte* data) const noexcept {
  if (mapped > 0)
    FreePages({data, mapped});
  else
    delete[] data;
}

}  // namespace platform
