#include <windows.h>
// clang-format off
#include <shellapi.h>  // after windows.h, which it builds on
// clang-format on

#include "cli/console.h"
#include "platform/windows_text.h"

namespace console {

std::vector<std::string> Arguments(int argc, char** argv) {
  // The narrow arguments come through the code page; the wide command line
  // holds every character as typed.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

bool Print(std::FILE* stream, std::string_view text) {
  const HANDLE handle = ::GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 whatever its code page.
    std::fflush(stream);
    const std::wstring wide = platform::Widen(text);
    DWORD written = 0;
    return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
           written == wide.size();
  }
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace console
