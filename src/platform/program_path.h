// Where the running program lives.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The character that ends the program folder on this system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Largest full path the system reports in UTF-8, terminator included: Linux
// paths end at 4096 bytes; a Windows path has up to 32767 UTF-16 units, each
// at most three bytes of UTF-8.
#ifdef _WIN32
inline constexpr std::size_t kPathCapacity = 3 * 32767 + 1;
#else
inline constexpr std::size_t kPathCapacity = 4096;
#endif

// Writes the full path of the running executable into `buffer`,
// zero-terminated. Returns its length, or 0 when the path cannot be had or
// does not fit.
std::size_t ExecutablePath(std::span<char> buffer);

// The executable's file name without its extension, also when its full path
// cannot be had.
std::string ProgramName();

// Cuts a zero-terminated path just after its last separator, keeping the
// separator; a path without one becomes empty.
void CutAfterLastSeparator(std::span<char> path);

// The last part of a path: what follows its last separator (on Windows a
// slash, a backslash or the colon of a drive).
std::string_view FileNameOf(std::string_view path);

// The path of `name` in the folder `folder`, with a separator between them
// unless the folder's path ends with one.
std::string InFolder(std::string_view folder, std::string_view name);

}  // namespace platform
