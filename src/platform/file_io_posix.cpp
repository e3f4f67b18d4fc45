#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "platform/file_io.h"
#include "platform/write_all.h"

namespace platform {
namespace {

// errno of the last failure, or one of the codes below.
thread_local int last_failure = 0;
constexpr int kHeldByAnother = -1;

template <class Result>
Result Failed(Result result, int error) {
  last_failure = error;
  return result;
}

// A write past the file-size limit must come back as a short count, not end
// the process.
void IgnoreFileSizeSignal() {
  static const bool ignored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// A handle closed a moment ago, by this program or another, can keep its lock
// for some microseconds after close() returns: the kernel may leave the last
// release of the file to another task that briefly holds a reference to it.
// A lock still held after this long belongs to an opener that is there.
constexpr auto kLockLinger = std::chrono::milliseconds(50);

// Holds a regular file: `lock` is LOCK_SH for a reader, which other readers
// share, and LOCK_EX for a writer, which nobody shares. Where the file system
// has no such lock the file is used without it: NFS emulates the lock with a
// write lock, which a file opened for reading cannot take (EBADF), and others
// have none at all. Returns 0, or why the file cannot be had.
int Lock(int fd, int lock) {
  const auto give_up = std::chrono::steady_clock::now() + kLockLinger;
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, lock | LOCK_NB) == 0) return 0;
    switch (errno) {
      case EINTR: continue;
      case EBADF:
      case ENOLCK:
      case EOPNOTSUPP:
      case EINVAL: return 0;
      case EWOULDBLOCK: break;
      default: return errno;
    }
    if (std::chrono::steady_clock::now() >= give_up) return kHeldByAnother;
    if (attempt < 8)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Opens `path` and locks it with `lock` when it is a regular file. A
// directory is not a file to read or write, as on the system these files
// come from.
FileHandle Open(std::string_view path, int flags, int lock) {
  const std::string terminated(path);
  if (terminated.find('\0') != std::string::npos) return Failed(-1, EINVAL);
  int fd;
  do {
    fd = ::open(terminated.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(-1, errno);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else if (S_ISREG(info.st_mode))
    error = Lock(fd, lock);
  if (error != 0) {
    ::close(fd);
    return Failed(-1, error);
  }
  return fd;
}

// A file is known by its volume and number, a disk by the device it is.
std::optional<FileIdentity> IdentityOfStat(const struct stat& info) {
  if (!(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) return std::nullopt;
  const bool disk = S_ISBLK(info.st_mode);
  FileIdentity identity{static_cast<std::uint64_t>(disk ? info.st_rdev : info.st_dev), {}};
  const auto number = static_cast<std::uint64_t>(disk ? 0 : info.st_ino);
  for (std::size_t byte = 0; byte < sizeof number; ++byte)
    identity.file[byte] = static_cast<std::uint8_t>(number >> (8 * byte));
  identity.file.back() = disk ? 1 : 0;
  return identity;
}

}  // namespace

FileHandle OpenForReading(std::string_view path) {
  return Open(path, O_RDONLY, LOCK_SH);
}

FileHandle OpenForWriting(std::string_view path) {
  IgnoreFileSizeSignal();
  return Open(path, O_WRONLY | O_CREAT, LOCK_EX);
}

bool IsStream(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0 || S_ISBLK(info.st_mode)) return false;
  if (!S_ISREG(info.st_mode) || info.st_size == 0) return true;
  // The files of /proc and the like that do not say 0 refuse to seek to
  // their end.
  if (::lseek(handle, 0, SEEK_END) < 0) return errno == EINVAL || errno == ESPIPE;
  ::lseek(handle, 0, SEEK_SET);
  return false;
}

bool Empty(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return Failed(false, errno);
  if (S_ISREG(info.st_mode) && ::ftruncate(handle, 0) != 0) return Failed(false, errno);
  return true;
}

std::int32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) {
  const off_t position = ::lseek(handle, offset, origin == SeekOrigin::End ? SEEK_END : SEEK_SET);
  if (position < 0) return Failed(-1, errno);
  if (position > std::numeric_limits<std::int32_t>::max()) return Failed(-1, EOVERFLOW);
  return static_cast<std::int32_t>(position);
}

std::int32_t Read(FileHandle handle, std::span<std::byte> buffer) {
  if (buffer.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return Failed(-1, EINVAL);
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::read(handle, buffer.data() + done, buffer.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed(-1, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int32_t>(done);
}

std::int64_t Write(FileHandle handle, std::span<const std::byte> bytes) {
  IgnoreFileSizeSignal();
  const std::size_t done = WriteAll(bytes, [handle](std::span<const std::byte> piece) -> std::int64_t {
    for (;;) {
      const ssize_t put = ::write(handle, piece.data(), piece.size());
      if (put >= 0 || errno != EINTR) {
        // A write that takes nothing without an error has no reason to give.
        last_failure = put < 0 ? errno : 0;
        return put;
      }
    }
  });
  if (done == 0 && !bytes.empty()) return -1;
  return static_cast<std::int64_t>(done);
}

bool Close(FileHandle handle) {
  // The handle is gone whatever close() says, so it is never closed twice;
  // an interrupted close has still closed it.
  if (::close(handle) != 0 && errno != EINTR) return Failed(false, errno);
  return true;
}

FileHandle StandardOutput() {
  return STDOUT_FILENO;
}

FileHandle StandardInput() {
  return STDIN_FILENO;
}

FileHandle CreateNew(std::string_view path) {
  const std::string terminated(path);
  if (terminated.find('\0') != std::string::npos) return Failed(-1, EINVAL);
  IgnoreFileSizeSignal();
  int fd;
  do {
    fd = ::open(terminated.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(-1, errno);
  return fd;
}

bool Sync(FileHandle handle) {
  if (::fsync(handle) != 0) return Failed(false, errno);
  return true;
}

void StartSync(FileHandle handle) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)handle;
#endif
}

namespace {

// A path zero-terminated on the stack, so that removing what a failed run
// left needs no memory; the system refuses longer paths in any case.
class TerminatedPath {
 public:
  explicit TerminatedPath(std::string_view path) noexcept : fits_(path.size() < sizeof(name_)) {
    if (!fits_) return;
    path.copy(name_.data(), path.size());
    name_[path.size()] = '\0';
    fits_ = path.find('\0') == std::string_view::npos;
    error_ = EINVAL;
  }
  const char* c_str() const noexcept { return fits_ ? name_.data() : nullptr; }
  int error() const noexcept { return error_; }

 private:
  std::array<char, PATH_MAX> name_;
  bool fits_;
  int error_ = ENAMETOOLONG;
};

// Runs `call(path)` on a zero-terminated path, false on failure.
template <class Call>
bool OnPath(std::string_view path, Call&& call) {
  const TerminatedPath terminated(path);
  if (!terminated.c_str()) return Failed(false, terminated.error());
  if (call(terminated.c_str()) != 0) return Failed(false, errno);
  return true;
}

}  // namespace

bool Rename(std::string_view from, std::string_view to) {
  const TerminatedPath target(to);
  if (!target.c_str()) return Failed(false, target.error());
  return OnPath(from, [&](const char* source) { return ::rename(source, target.c_str()); });
}

bool RemoveFile(std::string_view path) {
  return OnPath(path, [](const char* name) { return ::unlink(name); });
}

bool RemoveFolder(std::string_view path) {
  return OnPath(path, [](const char* name) { return ::rmdir(name); });
}

bool MakeFolder(std::string_view path) {
  return OnPath(path, [](const char* name) { return ::mkdir(name, 0777); });
}

bool SyncFolder(std::string_view path) {
  return OnPath(path, [](const char* name) {
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
  });
}

std::optional<std::vector<FolderFile>> FilesInFolder(std::string_view path) {
  DIR* folder = nullptr;
  if (!OnPath(path, [&](const char* name) {
        folder = ::opendir(name);
        return folder == nullptr ? -1 : 0;
      }))
    return std::nullopt;
  const std::unique_ptr<DIR, int (*)(DIR*)> closing(folder, ::closedir);
  std::vector<FolderFile> files;
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    struct stat info {};
    if (name != "." && name != ".." && ::fstatat(::dirfd(folder), entry->d_name, &info, 0) == 0 &&
        S_ISREG(info.st_mode))
      files.push_back({std::string(name), name.starts_with('.')});
    errno = 0;
  }
  if (errno != 0) return Failed(std::optional<std::vector<FolderFile>>(), errno);
  return files;
}

PathKind KindOf(std::string_view path) {
  struct stat info {};
  if (!OnPath(path, [&](const char* name) { return ::stat(name, &info); })) return PathKind::Missing;
  return S_ISDIR(info.st_mode) ? PathKind::Folder : S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}

std::optional<FileIdentity> IdentityOfPath(std::string_view path) {
  struct stat info {};
  if (!OnPath(path, [&](const char* name) { return ::stat(name, &info); })) return std::nullopt;
  return IdentityOfStat(info);
}

std::optional<FileIdentity> IdentityOf(FileHandle handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return std::nullopt;
  return IdentityOfStat(info);
}

std::string LastFailureReason() {
  if (last_failure == kHeldByAnother) return "Held open by another program";
  if (last_failure == 0) return {};
  return std::strerror(last_failure);
}

// Under the address sanitizer every buffer comes from the heap, where a read
// past its end is caught (GCC says so with a macro, clang with a feature
// test).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CARCOLOR_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CARCOLOR_ADDRESS_SANITIZER
#endif

// A buffer of a megabyte or more is mapped, aligned to large pages and asked
// to be made of them: each page a process touches for the first time costs
// it a fault (on a virtual machine more than filling the page), and a file
// read whole touches all of its pages. See bench/README.md for what this
// gains and what else was tried.
Pages AllocatePages(std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE) && !defined(CARCOLOR_ADDRESS_SANITIZER)
  // Large pages as x86-64 and 4 KiB-page ARM systems have them.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (size < kLargePage / 2 || size > std::numeric_limits<std::size_t>::max() - 2 * kLargePage) return {};
  const std::size_t mapped = (size + kLargePage - 1) / kLargePage * kLargePage;
  // One large page more than needed, then what lies outside the first
  // aligned run of them given back.
  void* start = ::mmap(nullptr, mapped + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return {};
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = (first + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > first) ::munmap(start, aligned - first);
  if (const std::size_t after = first + kLargePage - aligned; after > 0)
    ::munmap(reinterpret_cast<void*>(aligned + mapped), after);
  // Only a hint: without it the buffer is made of small pages. A part past
  // the last whole large page that is less than half of one stays in small
  // ones, as a buffer that small does: a page mostly cleared for nothing
  // costs more than the small pages' faults.
  const std::size_t large = size % kLargePage >= kLargePage / 2 ? mapped : size / kLargePage * kLargePage;
  ::madvise(reinterpret_cast<void*>(aligned), large, MADV_HUGEPAGE);
  return {reinterpret_cast<std::byte*>(aligned), mapped};
#else
  (void)size;
  return {};
#endif
}

Pages ResizePages(const Pages& pages, std::size_t size) noexcept {
#if defined(MREMAP_MAYMOVE)
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (size > std::numeric_limits<std::size_t>::max() - kLargePage) return {};
  const std::size_t mapped = (size + kLargePage - 1) / kLargePage * kLargePage;
  void* moved = ::mremap(pages.data, pages.mapped, mapped, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return {};
  return {static_cast<std::byte*>(moved), mapped};
#else
  (void)pages;
  (void)size;
  return {};
#endif
}

void FreePages(const Pages& pages) noexcept {
  ::munmap(pages.data, pages.mapped);
}

}  // namespace platform
