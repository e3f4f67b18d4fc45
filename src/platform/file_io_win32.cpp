#include <windows.h>

#include <cstdint>
#include <limits>
#include <new>

#include "platform/file_io.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

constexpr std::size_t kLargestTransfer = std::numeric_limits<std::int32_t>::max();

thread_local DWORD last_failure = ERROR_SUCCESS;

template <class Result>
Result Failed(Result result, DWORD error = ::GetLastError()) {
  last_failure = error;
  return result;
}

// Kernel handles fit in 32 bits, as the system promises for 32-bit callers.
HANDLE ToHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

FileHandle FromHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return Failed(-1);
  const auto value = reinterpret_cast<std::intptr_t>(handle);
  if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) {
    ::CloseHandle(handle);
    return Failed(-1, ERROR_INVALID_HANDLE);
  }
  return static_cast<FileHandle>(value);
}

// The path as the wide calls take it. One of MAX_PATH or more is made full
// and given the prefix that lifts the limit; shorter ones, device names such
// as NUL among them, pass as they are.
std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Widen(path);
  if (wide.size() < MAX_PATH || wide.starts_with(L"\\\\?\\")) return wide;
  std::wstring full(32768, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return wide;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

FileHandle OpenWith(std::string_view path, DWORD access, DWORD disposition) {
  if (path.find('\0') != std::string_view::npos) return Failed(-1, ERROR_INVALID_NAME);
  // Share mode 0: no other opener, for as long as the handle is open. A
  // directory cannot be opened as a file.
  return FromHandle(
      ::CreateFileW(SystemPath(path).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

FileHandle OpenForReading(std::string_view path) {
  return OpenWith(path, GENERIC_READ, OPEN_EXISTING);
}

FileHandle CreateForWriting(std::string_view path) {
  return OpenWith(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
}

std::int32_t Seek(FileHandle handle, std::int32_t offset, SeekOrigin origin) {
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(ToHandle(handle), distance, &position, origin == SeekOrigin::End ? FILE_END : FILE_BEGIN))
    return Failed(-1);
  if (position.QuadPart < 0 || position.QuadPart > std::numeric_limits<std::int32_t>::max())
    return Failed(-1, ERROR_FILE_TOO_LARGE);
  return static_cast<std::int32_t>(position.QuadPart);
}

std::int32_t Read(FileHandle handle, std::span<std::byte> buffer) {
  if (buffer.size() > kLargestTransfer) return Failed(-1, ERROR_INVALID_PARAMETER);
  std::size_t done = 0;
  while (done < buffer.size()) {
    DWORD got = 0;
    if (!::ReadFile(ToHandle(handle), buffer.data() + done, static_cast<DWORD>(buffer.size() - done), &got, nullptr))
      return Failed(-1);
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int32_t>(done);
}

std::int32_t Write(FileHandle handle, std::span<const std::byte> bytes) {
  if (bytes.size() > kLargestTransfer) return Failed(-1, ERROR_INVALID_PARAMETER);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(ToHandle(handle), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr)) {
      last_failure = ::GetLastError();
      break;
    }
    if (put == 0) {
      last_failure = ERROR_SUCCESS;
      break;
    }
    done += put;
  }
  if (done == 0 && !bytes.empty()) return -1;
  return static_cast<std::int32_t>(done);
}

std::optional<FileIdentity> IdentityOf(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  // No access asked for, so a file held without sharing still answers.
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = ::GetFileInformationByHandle(file, &information) != FALSE;
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// Windows provides fresh pages on first touch only.
void ProvidePages(std::span<std::byte>) noexcept {}

void Close(FileHandle handle) {
  ::CloseHandle(ToHandle(handle));
}

FileHandle StandardOutput() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return Failed(-1, ERROR_INVALID_HANDLE);
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(output));
}

// Large pages need a privilege that programs are not given by default, so
// every buffer comes from the heap.
std::optional<FileBuffer> FileBuffer::Allocate(std::size_t size) noexcept {
  std::byte* data = new (std::nothrow) std::byte[size];
  if (data == nullptr) return std::nullopt;
  return FileBuffer(data, size, 0);
}

void FileBuffer::Release::operator()(std::byte* data) const noexcept {
  delete[] data;
}

std::string LastFailureReason() {
  if (last_failure == ERROR_SUCCESS) return {};
  return SystemMessage(last_failure);
}

}  // namespace platform
