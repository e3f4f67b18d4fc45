#include <unistd.h>

#include <fstream>

#include "platform/program_path.h"

namespace platform {

std::size_t ExecutablePath(std::span<char> buffer) {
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

std::string SystemProgramName() {
  // The kernel keeps the name apart from the path.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace platform
