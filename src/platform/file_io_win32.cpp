#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/file_io.h"
#include "platform/windows_text.h"
#include "platform/write_all.h"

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

// The path as the wide calls take it. Its full form decides: one of MAX_PATH
// or more gets the prefix that lifts the limit, whatever the path typed was
// (relative, drive-relative or full). Device paths (\\.\, which the full
// form of a name such as NUL is too) and paths with the prefix pass as they
// are.
std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Widen(path);
  const auto as_is = [](const std::wstring& form) {
    return form.starts_with(L"\\\\?\\") || form.starts_with(L"\\\\.\\");
  };
  if (as_is(wide)) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  if (full.size() < MAX_PATH || as_is(full)) return wide;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A reader shares the file with other readers and with nobody who writes; a
// writer shares it with nobody. A directory cannot be opened as a file.
FileHandle OpenWith(std::string_view path, DWORD access, DWORD share, DWORD disposition) {
  if (path.find('\0') != std::string_view::npos) return Failed(-1, ERROR_INVALID_NAME);
  return FromHandle(
      ::CreateFileW(SystemPath(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool OnDisk(FileHandle handle) {
  return ::GetFileType(ToHandle(handle)) == FILE_TYPE_DISK;
}

}  // namespace

FileHandle OpenForReading(std::string_view path) {
  return OpenWith(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

FileHandle OpenForWriting(std::string_view path) {
  return OpenWith(path, GENERIC_WRITE, 0, OPEN_ALWAYS);
}

bool IsStream(FileHandle handle) {
  return !OnDisk(handle);
}

bool Empty(FileHandle handle) {
  if (!OnDisk(handle)) return true;
  const LARGE_INTEGER start{};
  if (!::SetFilePointerEx(ToHandle(handle), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(ToHandle(handle)))
    return Failed(false);
  return true;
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

std::int64_t Write(FileHandle handle, std::span<const std::byte> bytes) {
  const std::size_t done = WriteAll(bytes, [handle](std::span<const std::byte> piece) -> std::int64_t {
    DWORD put = 0;
    const bool wrote = ::WriteFile(ToHandle(handle), piece.data(), static_cast<DWORD>(piece.size()), &put, nullptr);
    // A write that takes nothing without an error has no reason to give.
    last_failure = wrote ? ERROR_SUCCESS : ::GetLastError();
    return put;
  });
  if (done == 0 && !bytes.empty()) return -1;
  return static_cast<std::int64_t>(done);
}

// The volume's serial number and the file's 128-bit number where the system
// has them (ReFS needs all 128 bits to tell files apart), otherwise the
// 64-bit index.
std::optional<FileIdentity> IdentityOf(FileHandle handle) {
  if (!OnDisk(handle)) return std::nullopt;
  FileIdentity identity;
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(ToHandle(handle), FileIdInfo, &id, sizeof id)) {
    identity.volume = id.VolumeSerialNumber;
    std::copy(std::begin(id.FileId.Identifier), std::end(id.FileId.Identifier), identity.file.begin());
    return identity;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(ToHandle(handle), &information)) return std::nullopt;
  identity.volume = information.dwVolumeSerialNumber;
  const std::uint64_t index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  for (std::size_t byte = 0; byte < sizeof index; ++byte)
    identity.file[byte] = static_cast<std::uint8_t>(index >> (8 * byte));
  return identity;
}

// Large pages need a privilege that programs are not given by default, and
// the heap serves the rest as well as the system would.
Pages AllocatePages(std::size_t) noexcept {
  return {};
}
Pages ResizePages(const Pages&, std::size_t) noexcept {
  return {};
}
void FreePages(const Pages&) noexcept {}

bool Close(FileHandle handle) {
  if (!::CloseHandle(ToHandle(handle))) return Failed(false);
  return true;
}

FileHandle StandardOutput() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return Failed(-1, ERROR_INVALID_HANDLE);
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(output));
}

FileHandle StandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr) return Failed(-1, ERROR_INVALID_HANDLE);
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(input));
}

FileHandle CreateNew(std::string_view path) {
  return OpenWith(path, GENERIC_WRITE, 0, CREATE_NEW);
}

bool Sync(FileHandle handle) {
  if (!::FlushFileBuffers(ToHandle(handle))) return Failed(false);
  return true;
}

void StartSync(FileHandle) {}

bool Rename(std::string_view from, std::string_view to) {
  if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Failed(false);
  return true;
}

bool RemoveFile(std::string_view path) {
  if (!::DeleteFileW(SystemPath(path).c_str())) return Failed(false);
  return true;
}

bool RemoveFolder(std::string_view path) {
  if (!::RemoveDirectoryW(SystemPath(path).c_str())) return Failed(false);
  return true;
}

bool MakeFolder(std::string_view path) {
  if (!::CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return Failed(false);
  return true;
}

// A name given with MoveFileEx's write-through is durable once it returns.
bool SyncFolder(std::string_view) {
  return true;
}

std::optional<std::vector<FolderFile>> FilesInFolder(std::string_view path) {
  if (path.find('\0') != std::string_view::npos)
    return Failed(std::optional<std::vector<FolderFile>>(), ERROR_INVALID_NAME);
  std::string pattern(path);
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileExW(SystemPath(pattern + "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return Failed(std::optional<std::vector<FolderFile>>());
  std::vector<FolderFile> files;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    std::string name = Narrow(found.cFileName);
    const bool hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 || name.starts_with('.');
    files.push_back({std::move(name), hidden});
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return Failed(std::optional<std::vector<FolderFile>>(), error);
  return files;
}

PathKind KindOf(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return PathKind::Missing;
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(PathKind::Missing);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Folder;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::Other : PathKind::File;
}

std::optional<FileIdentity> IdentityOfPath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  // Opened to ask, not to read: whoever else holds it is not disturbed.
  const HANDLE handle =
      ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed(std::optional<FileIdentity>());
  const FileHandle file = FromHandle(handle);
  if (file < 0) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOf(file);
  ::CloseHandle(handle);
  return identity;
}

std::string LastFailureReason() {
  if (last_failure == ERROR_SUCCESS) return {};
  return SystemMessage(last_failure);
}

}  // namespace platform
