#include <windows.h>

#include <cstdint>
#include <limits>

#include "platform/file_io.h"

namespace rtl {
namespace {

constexpr std::size_t kLargestTransfer = std::numeric_limits<std::int32_t>::max();

// Kernel handles fit in 32 bits, as the system promises for 32-bit callers.
HANDLE ToHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

FileHandle FromHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return -1;
  const auto value = reinterpret_cast<std::intptr_t>(handle);
  if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) {
    ::CloseHandle(handle);
    return -1;
  }
  return static_cast<FileHandle>(value);
}

}  // namespace

// Share mode 0: no other opener, for as long as the handle is open. A
// directory cannot be opened as a file.
FileHandle FileOpen(const char* path, int mode) {
  if (mode != kOpenRead) return -1;
  return FromHandle(::CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle FileCreate(const char* path) {
  return FromHandle(
      ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::int32_t FileSeek(FileHandle handle, std::int32_t offset, int origin) {
  static constexpr DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  if (origin < kSeekStart || origin > kSeekEnd) return -1;
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(ToHandle(handle), distance, &position, kMethods[origin])) return -1;
  if (position.QuadPart < 0 || position.QuadPart > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(position.QuadPart);
}

std::int32_t FileRead(FileHandle handle, std::span<std::byte> buffer) {
  if (buffer.size() > kLargestTransfer) return -1;
  std::size_t done = 0;
  while (done < buffer.size()) {
    DWORD got = 0;
    if (!::ReadFile(ToHandle(handle), buffer.data() + done, static_cast<DWORD>(buffer.size() - done), &got, nullptr))
      return -1;
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int32_t>(done);
}

std::int32_t FileWrite(FileHandle handle, std::span<const std::byte> bytes) {
  if (bytes.size() > kLargestTransfer) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(ToHandle(handle), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr) ||
        put == 0)
      break;
    done += put;
  }
  if (done == 0 && !bytes.empty()) return -1;
  return static_cast<std::int32_t>(done);
}

void FileClose(FileHandle handle) {
  ::CloseHandle(ToHandle(handle));
}

FileHandle StandardOutput() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return -1;
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(output));
}

}  // namespace rtl
