#include "platform/program_path.h"

#include <cstring>

namespace platform {

// The program's name as the system keeps it apart from the path, for when
// the path cannot be had; empty where there is none.
std::string SystemProgramName();

std::string ProgramName() {
  std::string path(kPathCapacity, '\0');
  std::string name;
  if (const std::size_t length = ExecutablePath(path); length > 0) {
    path.resize(length);
    name = FileNameOf(path);
  } else {
    name = SystemProgramName();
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

std::string_view FileNameOf(std::string_view path) {
#ifdef _WIN32
  const auto separator = path.find_last_of("/\\:");
#else
  const auto separator = path.find_last_of('/');
#endif
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && FileNameOf(path).size() != 0) path += kPathSeparator;
  return path + std::string(name);
}

}  // namespace platform
