/*
 * Copies the arguments unchanged, and flushes after each write so that Print also notices a
 * failure that buffering would hide.
 */
#include "cli/console.h"

namespace console {

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool Print(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace console
