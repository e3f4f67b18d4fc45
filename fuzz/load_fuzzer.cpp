// Loading arbitrary file bytes as each kind of input: a load succeeds exactly
// when the signature is there, and the image is the bytes plus a zero.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/load.h"

namespace {

[[noreturn]] void Fail(const char* what, const carcolor::LoadResult& result) {
  // The message names the step that failed; the reason is the system's.
  std::fprintf(stderr, "%s: %s (%s)\n", what, result.message.c_str(), result.reason.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("input", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (const auto kind :
       {carcolor::InputKind::ColorText, carcolor::InputKind::ColorData, carcolor::InputKind::CarInfo}) {
    const carcolor::LoadResult result = carcolor::LoadInput(path, kind);
    const bool signed_ok = carcolor::HasSignature(kind, {data, size});
    if (result.ok() != signed_ok) Fail(signed_ok ? "a signed file failed" : "an unsigned file loaded", result);
    if (!result.ok()) {
      if (result.failure != carcolor::Failure::UnknownType || result.image) Fail("not a type failure", result);
      continue;
    }
    const carcolor::ByteReader image = result.image->view().reader();
    if (static_cast<std::size_t>(result.image->file_size()) != size || image.U8(static_cast<std::int64_t>(size)) != 0 ||
        (size > 0 && std::memcmp(image.Chars(0, static_cast<std::int64_t>(size))->data(), data, size) != 0))
      std::abort();
  }
  return 0;
}
