#include "platform/program_path.h"

namespace platform {

// A program in memory has no path of its own.
std::size_t ExecutablePath(std::span<char> buffer) {
  if (!buffer.empty()) buffer[0] = '\0';
  return 0;
}

std::string SystemProgramName() {
  return "carcolor";
}

}  // namespace platform
