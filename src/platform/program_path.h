// Where the running program lives.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace platform {

// The character that ends the program folder on this system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Largest full path the system reports, terminator included.
inline constexpr std::size_t kPathCapacity = 4096;

// Writes the full path of the running executable into `buffer`,
// zero-terminated. Returns its length, or 0 when the path cannot be had or
// does not fit.
std::size_t GetModuleFileName(std::span<char> buffer);

// The executable's file name without its extension, also when its full path
// cannot be had.
std::string ProgramName();

// The program's name as the system keeps it apart from the path, for when
// the path cannot be had; empty where there is none.
std::string SystemProgramName();

// Cuts a zero-terminated path just after its last separator, keeping the
// separator; a path without one becomes empty.
void CutAfterLastSeparator(std::span<char> path);

}  // namespace platform
