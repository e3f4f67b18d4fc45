/*
 * Brings one input file into an Image through a single handle: the size found by seeking to the
 * end sets the allocation, and the read must fill it exactly before the bytes are tested.
 */
#include "core/load.h"

#include "platform/file_io.h"

namespace carcolor {
namespace {

LoadResult Failed(Failure failure, std::string_view path) {
  return {FileFailure(failure, path), std::nullopt, std::nullopt};
}

}  // namespace

LoadResult LoadInput(std::string_view path, InputKind kind) {
  platform::File file(platform::OpenForReading(path));
  if (!file.IsOpen()) return Failed(Failure::Open, path);
  const std::int32_t size = platform::Seek(file.Handle(), 0, platform::SeekOrigin::End);
  if (size < 0) return Failed(Failure::Seek, path);

  std::optional<Image> image = Image::Allocate(size);
  if (!image) return Failed(Failure::Allocation, path);

  // Measuring left the position at the end, where a read would bring nothing.
  platform::Seek(file.Handle(), 0, platform::SeekOrigin::Start);
  const std::span<std::uint8_t> bytes = image->file_bytes();
  if (platform::Read(file.Handle(), std::as_writable_bytes(bytes)) != size) return Failed(Failure::Read, path);
  // Asked for while the handle is still open.
  const std::optional<platform::FileIdentity> identity = platform::IdentityOf(file.Handle());
  file.Close();

  if (!HasSignature(kind, bytes)) return Failed(Failure::UnknownType, path);
  return {Outcome{}, std::move(image), identity};
}

}  // namespace carcolor
