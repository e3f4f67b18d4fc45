// Files held in memory, for a system without files of its own (the web
// page): its host puts the bytes of a file under a name for the program to
// open and read, and takes what the program writes, as it is written.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace platform::memory {

// Makes `bytes` the file named `path`, in place of any file of that name,
// until RemoveFile; the bytes stay the caller's and must live as long.
void PutFile(std::string path, std::span<const std::byte> bytes);
void RemoveFile(std::string_view path);

// Takes the bytes written to the file `path`, in order; false when they
// could not all be taken.
using Output = std::function<bool(std::string_view path, std::span<const std::byte> bytes)>;
void SetOutput(Output output);

}  // namespace platform::memory
