#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/program_path.h"

namespace platform {

std::size_t GetModuleFileName(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // A result that fills the buffer may have been cut short.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    buffer[0] = '\0';
    return 0;
  }
  buffer[static_cast<std::size_t>(length)] = '\0';
  return static_cast<std::size_t>(length);
}

std::string ProgramName() {
  std::string path(kPathCapacity, '\0');
  std::string name;
  if (const std::size_t length = GetModuleFileName(path); length > 0) {
    path.resize(length);
    name = path.substr(path.find_last_of(kPathSeparator) + 1);
  } else {
    // The kernel keeps the name apart from the path.
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
  }
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void CutAfterLastSeparator(std::span<char> path) {
  if (path.empty()) return;
  const std::size_t length = ::strnlen(path.data(), path.size() - 1);
  std::size_t end = length;
  while (end > 0 && path[end - 1] != kPathSeparator) --end;
  path[end] = '\0';
}

}  // namespace platform
