/*
 * Fetches the executable's path from Windows as UTF-16 and hands it out as UTF-8, whole or not at
 * all.
 */
#include <windows.h>

#include <string>

#include "platform/program_path.h"
#include "platform/windows_text.h"

namespace platform {

std::size_t ExecutablePath(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  buffer[0] = '\0';
  // Room for the longest path, 32767 units, and its terminator.
  std::wstring wide(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
  // A result that fills the buffer has been cut short.
  if (length == 0 || length >= wide.size()) return 0;
  const std::string path = Narrow(std::wstring_view(wide.data(), length));
  // The terminator needs a byte too, hence >=.
  if (path.size() >= buffer.size()) return 0;
  path.copy(buffer.data(), path.size());
  buffer[path.size()] = '\0';
  return path.size();
}

std::string SystemProgramName() {
  return {};
}

}  // namespace platform
