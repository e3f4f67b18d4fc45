// Loading arbitrary file bytes as each kind of input: a load succeeds exactly
// when the signature is there, and the image is the bytes plus a zero.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("input", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (const auto kind :
       {carcolor::InputKind::ColorText, carcolor::InputKind::ColorData, carcolor::InputKind::CarInfo}) {
    carcolor::LoadResult result = carcolor::LoadInput(path.c_str(), kind);
    using carcolor::LoadFailure;
    if (result.failure == LoadFailure::Open || result.failure == LoadFailure::Seek ||
        result.failure == LoadFailure::Read) {
      // The system refused a step on an in-memory file that a load of the
      // same bytes had just read; seen once in millions of runs. Say so, and
      // judge the loader on a second try.
      std::fprintf(stderr, "%s (%s); trying again\n", carcolor::LoadFailureMessage(path, result.failure).c_str(),
                   std::strerror(errno));
      result = carcolor::LoadInput(path.c_str(), kind);
    }
    const bool signed_ok = carcolor::HasSignature(kind, {data, size});
    if ((result.failure == carcolor::LoadFailure::None) != signed_ok) std::abort();
    if (result.failure != carcolor::LoadFailure::None) {
      if (result.failure != LoadFailure::UnknownType || result.image) {
        std::fprintf(stderr, "%s (%s)\n", carcolor::LoadFailureMessage(path, result.failure).c_str(),
                     std::strerror(errno));
        std::abort();
      }
      continue;
    }
    if (static_cast<std::size_t>(result.size) != size || result.image[size] != 0 ||
        (size > 0 && std::memcmp(result.image.get(), data, size) != 0))
      std::abort();
  }
  return 0;
}
