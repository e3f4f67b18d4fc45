// What each system gives FileBuffer: memory for a buffer its own way, where
// that is better than the heap's. Private to the platform.
#pragma once

#include <cstddef>

namespace platform {

struct Pages {
  std::byte* data = nullptr;
  std::size_t mapped = 0;  // bytes to give back
};

// Memory for `size` bytes, or none: the heap then serves.
Pages AllocatePages(std::size_t size) noexcept;
void FreePages(const Pages& pages) noexcept;

}  // namespace platform
