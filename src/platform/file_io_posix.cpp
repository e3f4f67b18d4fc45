#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "platform/file_io.h"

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

bool LockExclusively(int fd) {
  const auto give_up = std::chrono::steady_clock::now() + kLockLinger;
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) return false;
    if (attempt < 8)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Opens without blocking (a FIFO with no writer would otherwise hang), then
// takes the lock that stands for "no sharing". A directory is not a file to
// read, as on the system these files come from.
FileHandle OpenLocked(std::string_view path, int flags) {
  const std::string terminated(path);
  if (terminated.find('\0') != std::string::npos) return Failed(-1, EINVAL);
  int fd;
  do {
    fd = ::open(terminated.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(-1, errno);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else if (!LockExclusively(fd))
    error = errno == EWOULDBLOCK ? kHeldByAnother : errno;
  if (error != 0) {
    ::close(fd);
    return Failed(-1, error);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// Large pages as x86-64 and 4 KiB-page ARM systems have them. Under the
// address sanitizer every buffer comes from the heap, where a read past its
// end is caught (GCC says so with a macro, clang with a feature test).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CARCOLOR_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CARCOLOR_ADDRESS_SANITIZER
#endif
#if defined(MADV_HUGEPAGE) && !defined(CARCOLOR_ADDRESS_SANITIZER)
#define CARCOLOR_LARGE_PAGES
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::byte* MapLargePages(std::size_t mapped) {
  // Map one large page more than needed, then give back what lies outside
  // the first aligned run of them.
  void* start = ::mmap(nullptr, mapped + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = (first + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > first) ::munmap(start, aligned - first);
  if (const std::size_t after = first + kLargePage - aligned; after > 0)
    ::munmap(reinterpret_cast<void*>(aligned + mapped), after);
  // Only a hint: without large pages the buffer is made of small ones.
  ::madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
  return reinterpret_cast<std::byte*>(aligned);
}
#endif

}  // namespace

FileHandle OpenForReading(std::string_view path) {
  return OpenLocked(path, O_RDONLY);
}

FileHandle CreateForWriting(std::string_view path) {
  IgnoreFileSizeSignal();
  // No O_TRUNC: the file is emptied only once this opener holds it.
  const FileHandle fd = OpenLocked(path, O_RDWR | O_CREAT);
  if (fd < 0) return -1;
  struct stat info {};
  // Devices such as /dev/null have nothing to empty.
  if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)) {
    const int error = errno;
    ::close(fd);
    return Failed(-1, error);
  }
  return fd;
}

std::int32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) {
  const off_t position = ::lseek(handle, offset, origin == SeekOrigin::End ? SEEK_END : SEEK_SET);
  if (position < 0) return Failed(-1, errno);
  if (position > std::numeric_limits<std::int32_t>::max()) return Failed(-1, EOVERFLOW);
  return static_cast<std::int32_t>(position);
}

std::int32_t Read(FileHandle handle, std::span<std::byte> buffer) {
  if (buffer.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return Failed(-1, EINVAL);
  ProvidePages(buffer);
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

std::int32_t Write(FileHandle handle, std::span<const std::byte> bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return Failed(-1, EINVAL);
  IgnoreFileSizeSignal();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      last_failure = errno;
      break;
    }
    if (put == 0) {
      last_failure = 0;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (done == 0 && !bytes.empty()) return -1;
  return static_cast<std::int32_t>(done);
}

void ProvidePages(std::span<std::byte> memory) noexcept {
#if defined(MADV_POPULATE_WRITE)
  if (memory.size() < kProvidePagesFrom) return;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(memory.data());
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + memory.size()) / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)memory;
#endif
}

std::optional<FileBuffer> FileBuffer::Allocate(std::size_t size) noexcept {
#if defined(CARCOLOR_LARGE_PAGES)
  // From a megabyte on, so that at most half of what is mapped goes unused.
  if (size >= kLargePage / 2 && size <= std::numeric_limits<std::size_t>::max() - 2 * kLargePage) {
    const std::size_t mapped = (size + kLargePage - 1) / kLargePage * kLargePage;
    if (std::byte* data = MapLargePages(mapped)) return FileBuffer(data, size, mapped);
  }
#endif
  // The throwing new[] aborts under the sanitizer's allocator instead of
  // throwing, so ask for a null instead.
  std::byte* data = new (std::nothrow) std::byte[size];
  if (data == nullptr) return std::nullopt;
  return FileBuffer(data, size, 0);
}

void FileBuffer::Release::operator()(std::byte* data) const noexcept {
  if (mapped > 0)
    ::munmap(data, mapped);
  else
    delete[] data;
}

std::optional<FileIdentity> IdentityOf(std::string_view path) {
  const std::string terminated(path);
  struct stat info {};
  if (terminated.find('\0') != std::string::npos || ::stat(terminated.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void Close(FileHandle handle) {
  ::close(handle);
}

FileHandle StandardOutput() {
  return STDOUT_FILENO;
}

std::string LastFailureReason() {
  if (last_failure == kHeldByAnother) return "Held open by another program";
  if (last_failure == 0) return {};
  return std::strerror(last_failure);
}

}  // namespace platform
