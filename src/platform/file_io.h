// Run-time file routines on signed 32-bit handles and positions, where a
// negative result means failure.
//
// A file is held without sharing while its handle is open: nobody else can
// open or create it meanwhile (an exclusive lock on POSIX, share mode 0 on
// Windows). Paths are UTF-8.
#pragma once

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

// Has the system provide the pages of fresh memory about to be written, in
// one pass. Memory never touched takes a page fault per page where it is first
// written, which on virtual machines costs more than the writing itself. Only
// a hint, taken from kProvidePagesFrom bytes on and where the system has it;
// `Read` gives it for its buffer.
inline constexpr std::size_t kProvidePagesFrom = std::size_t{1} << 20;
void ProvidePages(std::span<std::byte> memory) noexcept;

// Memory to read a file into, uninitialised, freed when it goes out of scope.
// Where the system has large pages, a buffer of a megabyte or more is made of
// them: every page a process touches for the first time costs it a fault
// (some microseconds each on virtual machines), and a file read whole touches
// all of its pages.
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
    std::size_t mapped = 0;  // bytes mapped for the buffer; 0 when it came from the heap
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
  void Close() noexcept {
    if (handle_ >= 0) platform::Close(handle_);
    handle_ = -1;
  }

 private:
  FileHandle handle_;
};

}  // namespace platform
