// The system's file routines as the program uses them: open, seek, read,
// write and close on signed 32-bit handles and positions, where a negative
// result means failure; what tells one file from another; the system's
// reason for the last failure; and memory for file data.
//
// A regular file opened for reading may be read by others meanwhile but not
// written; one opened for writing is held by this opener alone (a shared or
// an exclusive lock on POSIX, where the file system has locks; the share
// modes on Windows). Pipes, terminals and devices are not locked. Paths are
// UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using FileHandle = std::int32_t;

enum class SeekOrigin { Start, End };

// Opens an existing file for reading. Directories and files another opener
// writes or holds alone fail. A pipe's open waits for its writer.
FileHandle OpenForReading(std::string_view path);

// Opens a file for writing only, created when it is missing and not emptied:
// the caller looks at what it opened (IdentityOf) before it empties it. A
// pipe's open waits for its reader.
FileHandle OpenForWriting(std::string_view path);

// Empties a regular file opened for writing; a pipe, a terminal or a device
// has nothing to empty. False on failure.
bool Empty(FileHandle handle);

// True for what is read as it comes and has no size to measure: a pipe, a
// terminal, a character device, and a regular file whose size the system
// does not know (it says 0, as files the system makes up as they are read
// do, or the file has no end to seek to). A file that can be measured is
// left where it was.
bool IsStream(FileHandle handle);

// Returns the new position from the start; a position that does not fit in
// 31 bits fails.
std::int32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin);

// Reads until `buffer` is full or the file ends; -1 on failure.
std::int32_t Read(FileHandle handle, std::span<std::byte> buffer);

// Writes all of `bytes`, of any length, unless the system refuses part of
// it; returns what was written, or -1 when nothing was.
std::int64_t Write(FileHandle handle, std::span<const std::byte> bytes);

// False when the system reports a failure, which for a file just written
// means that what was written may not all be there.
bool Close(FileHandle handle);

// The handle of standard output, for tools that write there, and of
// standard input, for those that read it.
FileHandle StandardOutput();
FileHandle StandardInput();

// Creates `path` and opens it for writing, failing where anything has that
// name already: a file of this opener's alone, as a temporary file must be.
FileHandle CreateNew(std::string_view path);

// Makes what was written through `handle` durable before it returns.
bool Sync(FileHandle handle);
// Starts writing what was written through `handle` to the disk, where the
// system can be asked to, so that files synced one after another go to it
// together.
void StartSync(FileHandle handle);

// Gives the file `from` the name `to`, in place of any file of that name, in
// one step that leaves either the old file or the new one under `to`.
bool Rename(std::string_view from, std::string_view to);

// Removes the file `path`; removes the empty folder `path`; makes the folder
// `path` in a folder that exists.
bool RemoveFile(std::string_view path);
bool RemoveFolder(std::string_view path);
bool MakeFolder(std::string_view path);

// Makes the names given to files in folder `path` durable, where the system
// needs that asked for; false where it could not.
bool SyncFolder(std::string_view path);

// What `path` names, links followed: nothing, a folder, a regular file, or
// another file (a pipe, a device), which may hold a reader up.
enum class PathKind { Missing, Folder, File, Other };
PathKind KindOf(std::string_view path);

// A file of a folder: its name, and whether the system keeps it out of
// sight (a name that starts with a dot; on Windows also the hidden mark).
struct FolderFile {
  std::string name;
  bool hidden = false;
};
// The regular files of folder `path`, links followed, in the order the
// system lists them; none when the folder cannot be read.
std::optional<std::vector<FolderFile>> FilesInFolder(std::string_view path);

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

// The stored file `path` names, links followed, when it names one.
std::optional<FileIdentity> IdentityOfPath(std::string_view path);

// The system's words for why the last routine above that failed on this
// thread did, such as "No such file or directory"; empty when it gave none.
std::string LastFailureReason();

// Memory for file data that the system provides its own way, where that is
// better than the heap's: `mapped` bytes at `data` to give back with
// FreePages, or no data (the heap then serves).
struct Pages {
  std::byte* data = nullptr;
  std::size_t mapped = 0;
};
Pages AllocatePages(std::size_t size) noexcept;
// The same bytes in `size` bytes or more of such memory, moved by the system
// without a copy where it must move them; none, with `pages` as they were,
// when there is no room.
Pages ResizePages(const Pages& pages, std::size_t size) noexcept;
void FreePages(const Pages& pages) noexcept;

// Closes its handle when it goes out of scope.
class File {
 public:
  explicit File(FileHandle handle) noexcept : handle_(handle) {}
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  ~File() { Close(); }

  bool IsOpen() const noexcept { return handle_ >= 0; }
  FileHandle Handle() const noexcept { return handle_; }
  // The handle, no longer closed by this.
  [[nodiscard]] FileHandle Release() noexcept { return std::exchange(handle_, -1); }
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
