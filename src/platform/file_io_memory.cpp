// The file routines over files held in memory (memory_files.h). Opening,
// measuring and reading an input go through the same calls and checks as
// on a disk; what is written goes to the host.
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "platform/file_io.h"
#include "platform/memory_files.h"
#include "platform/pages.h"

namespace platform {
namespace {

// The bytes are only viewed, so whoever puts a file here keeps them alive and in place while it
// can be read.
struct StoredFile {
  std::span<const std::byte> bytes;
  std::uint64_t number;  // tells it from every other file put here
};

struct OpenFile {
  std::string path;
  // Null marks a handle opened for writing. std::map keeps its elements in place as others come
  // and go, so the pointer holds until this file's own entry is removed.
  const StoredFile* file = nullptr;  // when opened for reading
  std::size_t position = 0;
};

std::map<std::string, StoredFile, std::less<>> files;
std::uint64_t files_put = 0;
std::vector<OpenFile> handles;  // by handle; an empty path is a closed one
memory::Output output;
std::string last_failure;

template <class Result>
Result Failed(Result result, std::string reason) {
  last_failure = std::move(reason);
  return result;
}

// Null for a negative, unknown or closed handle. The pointer goes into `handles`, so it holds only
// until Open next grows that vector.
OpenFile* Opened(FileHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles.size()) return nullptr;
  OpenFile& opened = handles[static_cast<std::size_t>(handle)];
  return opened.path.empty() ? nullptr : &opened;
}

// Reuses the lowest closed slot before adding one: with 0, 1 and 2 given out and 1 closed, the
// next handle is 1. The path must not be empty, or the slot would count as free at once.
FileHandle Open(OpenFile opened) {
  auto free = std::find_if(handles.begin(), handles.end(), [](const OpenFile& each) { return each.path.empty(); });
  if (free == handles.end()) free = handles.insert(handles.end(), OpenFile{});
  *free = std::move(opened);
  return static_cast<FileHandle>(free - handles.begin());
}

}  // namespace

void memory::PutFile(std::string path, std::span<const std::byte> bytes) {
  // Putting a path again changes its entry in place: a handle already open on it reads the new
  // bytes from its old position, and its identity changes with the number.
  files.insert_or_assign(std::move(path), StoredFile{bytes, ++files_put});
}

void memory::RemoveFile(std::string_view path) {
  if (const auto found = files.find(path); found != files.end()) files.erase(found);
}

void memory::SetOutput(Output host) {
  output = std::move(host);
}

FileHandle OpenForReading(std::string_view path) {
  const auto found = files.find(path);
  if (path.empty() || found == files.end()) return Failed(-1, "No such file or directory");
  return Open({std::string(path), &found->second, 0});
}

FileHandle OpenForWriting(std::string_view path) {
  if (path.empty()) return Failed(-1, "No such file or directory");
  // The host hears nothing until the first Write.
  return Open({std::string(path), nullptr, 0});
}

bool Empty(FileHandle handle) {
  return Opened(handle) != nullptr || Failed(false, "Bad file descriptor");
}

std::int32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) {
  OpenFile* opened = Opened(handle);
  if (opened == nullptr || opened->file == nullptr) return Failed(-1, "Illegal seek");
  const std::size_t size = opened->file->bytes.size();
  // Added in 64 bits so that size and offset cannot overflow: End with -10 in a 100-byte file
  // gives 90. A position past the end is allowed, and Read then returns 0.
  const std::int64_t position = (origin == SeekOrigin::End ? static_cast<std::int64_t>(size) : 0) + offset;
  if (position < 0) return Failed(-1, "Invalid argument");
  if (position > std::numeric_limits<std::int32_t>::max()) return Failed(-1, "Value too large for defined data type");
  opened->position = static_cast<std::size_t>(position);
  return static_cast<std::int32_t>(position);
}

std::int32_t Read(FileHandle handle, std::span<std::byte> buffer) {
  OpenFile* opened = Opened(handle);
  if (opened == nullptr || opened->file == nullptr) return Failed(-1, "Bad file descriptor");
  if (buffer.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return Failed(-1, "Invalid argument");
  const std::span<const std::byte> bytes = opened->file->bytes;
  // The comparison comes first because the unsigned subtraction would wrap for a position past the
  // end. With 10 bytes, position 8 and room for 4, it copies 2.
  const std::size_t count =
      opened->position < bytes.size() ? std::min(buffer.size(), bytes.size() - opened->position) : 0;
  if (count > 0) std::memcpy(buffer.data(), bytes.data() + opened->position, count);
  opened->position += count;
  return static_cast<std::int32_t>(count);
}

std::int32_t Write(FileHandle handle, std::span<const std::byte> bytes) {
  OpenFile* opened = Opened(handle);
  if (opened == nullptr || opened->file != nullptr) return Failed(-1, "Bad file descriptor");
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return Failed(-1, "Invalid argument");
  // The host gets the path and this piece but no position, so the order of calls is all that
  // places it. A refusal counts as nothing written.
  if (!output || !output(opened->path, bytes)) return Failed(-1, "No space left on device");
  return static_cast<std::int32_t>(bytes.size());
}

bool Close(FileHandle handle) {
  OpenFile* opened = Opened(handle);
  if (opened == nullptr) return Failed(false, "Bad file descriptor");
  *opened = OpenFile{};
  return true;
}

FileHandle StandardOutput() {
  return Failed(-1, "Bad file descriptor");
}

std::optional<FileIdentity> IdentityOf(FileHandle handle) {
  const OpenFile* opened = Opened(handle);
  if (opened == nullptr || opened->file == nullptr) return std::nullopt;
  // The number goes in lowest byte first, so 258 is stored as 2, 1, 0 and so on. Numbers start at
  // 1, which keeps the identity from being the all-zero one that SameFile rejects.
  FileIdentity identity{1, {}};
  for (std::size_t byte = 0; byte < 8; ++byte)
    identity.file[byte] = static_cast<std::uint8_t>(opened->file->number >> (8 * byte));
  return identity;
}

// Success does not clear the reason, so it means something only right after a failure.
std::string LastFailureReason() {
  return last_failure;
}

// The heap is all the memory there is.
Pages AllocatePages(std::size_t) noexcept {
  // No data makes FileBuffer::Allocate take the heap with `mapped` 0, and its release then uses
  // delete[] rather than FreePages.
  return {};
}
void FreePages(const Pages&) noexcept {}

}  // namespace platform
