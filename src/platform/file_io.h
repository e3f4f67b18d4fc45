// The system's file routines as the program uses them: open, seek, read,
// write and close on signed 32-bit handles and positions, where a negative
// result means failure; what tells one file from another; the system's
// reason for the last failure; and the memory that file data is held in.
//
// A regular file is held without sharing while its handle is open: nobody
// else can open it meanwhile (an exclusive lock on POSIX, where the file
// system has locks; share mode 0 on Windows). Pipes, terminals and devices
// are not locked. Paths are UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

using FileHandle = std::int32_t;

enum class SeekOrigin { Start, End };

// Opens an existing file for reading. Directories and files held by another
// opener fail; opening never waits for a pipe's writer.
FileHandle OpenForReading(std::string_view path);

// Opens a file for writing only, created when it is missing and not emptied:
// the caller looks at what it opened (IdentityOf) before it empties it. A
// pipe's open waits for its reader.
FileHandle OpenForWriting(std::string_view path);

// Empties a regular file opened for writing; a pipe, a terminal or a device
// has nothing to empty. False on failure.
bool Empty(FileHandle handle);

// Returns the new position from the start; a position that does not fit in
// 31 bits fails.
std::int32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin);

// Reads until `buffer` is full or the file ends; -1 on failure.
std::int32_t Read(FileHandle handle, std::span<std::byte> buffer);

// Writes all of `bytes` unless the system refuses part of it; returns what
// was written, or -1 when nothing was.
std::int32_t Write(FileHandle handle, std::span<const std::byte> bytes);

// False when the system reports a failure, which for a file just written
// means that what was written may not all be there.
bool Close(FileHandle handle);

// The handle of standard output, for tools that write there.
FileHandle StandardOutput();

// What tells one stored file from another, whatever path names it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::array<std::uint8_t, 16> file{};  // the file's number on its volume
};

// True when both are the same file. An identity that is all zeros, as some
// file systems give, is no file's.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  constexpr std::array<std::uint8_t, 16> kUnknown{};
  return a.file != kUnknown && a.volume == b.volume && a.file == b.file;
}

// The file an open handle stands for, when it is stored on a volume (a
// regular file or a disk); none for a pipe, a terminal or another device.
std::optional<FileIdentity> IdentityOf(FileHandle handle);

// The system's words for why the last routine above that failed on this
// thread did, such as "No such file or directory"; empty when it gave none.
std::string LastFailureReason();

// Memory for file data, read or to be written: uninitialised, freed when it
// goes out of scope. Where the system has a faster way to provide a large
// buffer than a page at a time as it is first touched, it is used
// (pages.h).
class FileBuffer {
 public:
  // `size` bytes; none when memory runs out.
  static std::optional<FileBuffer> Allocate(std::size_t size) noexcept;

  // What is moved from holds no bytes.
  FileBuffer(FileBuffer&& other) noexcept : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
  FileBuffer& operator=(FileBuffer&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  std::span<std::byte> bytes() const noexcept { return {data_.get(), size_}; }

 private:
  struct Release {
    std::size_t mapped = 0;  // bytes the system gave for the buffer; 0 when it came from the heap
    void operator()(std::byte* data) const noexcept;
  };
  FileBuffer(std::byte* data, std::size_t size, std::size_t mapped) noexcept
      : data_(data, Release{mapped}), size_(size) {}

  std::unique_ptr<std::byte, Release> data_;
  std::size_t size_;
};

// Closes its handle when it goes out of scope.
class File {
 public:
  explicit File(FileHandle handle) noexcept : handle_(handle) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool IsOpen() const noexcept { return handle_ >= 0; }
  FileHandle Handle() const noexcept { return handle_; }
  // False when the system reports a failure.
  bool Close() noexcept {
    const bool closed = handle_ < 0 || platform::Close(handle_);
    handle_ = -1;
    return closed;
  }

 private:
  FileHandle handle_;
};

}  // namespace platform
