#include <fcntl.h>
#include <unistd.h>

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
  // The kernel keeps the name apart from the path, on one line. Read with the
  // system's own calls: a file stream would bring the whole locale machinery
  // into a statically linked tool.
  const int comm = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
  if (comm < 0) return {};
  char name[64];
  const ssize_t length = ::read(comm, name, sizeof name);
  ::close(comm);
  if (length <= 0) return {};
  std::string_view text(name, static_cast<std::size_t>(length));
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace platform
