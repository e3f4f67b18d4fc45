// Run-time file routines on signed 32-bit handles and positions, where a
// negative result means failure.
//
// A file is held without sharing while its handle is open: nobody else can
// open or create it meanwhile (an exclusive lock on POSIX, share mode 0 on
// Windows). Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using FileHandle = std::int32_t;

enum class SeekOrigin { Start, End };

// Opens an existing file for reading. Directories and files held by another
// opener fail.
FileHandle OpenForReading(std::string_view path);

// Creates a file, or empties an existing one once it is held, and opens it
// for reading and writing.
FileHandle CreateForWriting(std::string_view path);

// Returns the new position from the start; a position that does not fit in
// 31 bits fails.
std::int32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin);

// Reads until `buffer` is full or the file ends; -1 on failure.
std::int32_t Read(FileHandle handle, std::span<std::byte> buffer);

// Writes all of `bytes` unless the system refuses part of it; returns what
// was written, or -1 when nothing was.
std::int32_t Write(FileHandle handle, std::span<const std::byte> bytes);

void Close(FileHandle handle);

// The handle of standard output, for tools that write there.
FileHandle StandardOutput();

// What tells one file from another, whatever path names it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file that `path` names, through links; none when it names no file.
std::optional<FileIdentity> IdentityOf(std::string_view path);

// The system's words for why the last routine above that failed on this
// thread did, such as "No such file or directory"; empty when it gave none.
std::string LastFailureReason();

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
    if (handle_ >= 0) platform::Close(handle_);
    handle_ = -1;
  }

 private:
  FileHandle handle_;
};

}  // namespace platform
