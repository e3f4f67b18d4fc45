#include <windows.h>
#undef GetModuleFileName

#include <algorithm>

#include "platform/program_path.h"

namespace platform {

std::size_t GetModuleFileName(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), size);
  // A result that fills the buffer has been cut short.
  if (length == 0 || length >= size) {
    buffer[0] = '\0';
    return 0;
  }
  return length;
}

std::string SystemProgramName() {
  return {};
}

}  // namespace platform
