// Run-time file routines: whole-file reads and line writes on signed 32-bit
// handles and positions, where a negative result means failure.
//
// Every open holds an exclusive advisory lock until the handle is closed, so
// a file held by one opener cannot be opened or created by another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rtl {

using FileHandle = std::int32_t;

inline constexpr int kOpenRead = 0;  // read access only, existing file only

enum SeekOrigin : int { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// Opens an existing file for reading. Directories and files held by another
// opener fail.
FileHandle FileOpen(const char* path, int mode);

// Creates a file, or empties an existing one once its lock is held, and opens
// it for reading and writing.
FileHandle FileCreate(const char* path);

// Returns the new position from the start; a position that does not fit in
// 31 bits fails.
std::int32_t FileSeek(FileHandle handle, std::int32_t offset, int origin);

// Reads until `buffer` is full or the file ends; -1 on failure.
std::int32_t FileRead(FileHandle handle, std::span<std::byte> buffer);

// Writes all of `bytes` unless the system refuses part of it; returns what
// was written, or -1 when nothing was.
std::int32_t FileWrite(FileHandle handle, std::span<const std::byte> bytes);

void FileClose(FileHandle handle);

// The handle of standard output, for tools that write there.
FileHandle StandardOutput();

// Closes its handle when it goes out of scope.
class File {
 public:
  explicit File(FileHandle handle) noexcept : handle_(handle) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool IsOpen() const noexcept { return handle_ >= 0; }
  FileHandle Handle() const noexcept { return handle_; }
  void Close() noexcept {
    if (handle_ >= 0) FileClose(handle_);
    handle_ = -1;
  }

 private:
  FileHandle handle_;
};

}  // namespace rtl
