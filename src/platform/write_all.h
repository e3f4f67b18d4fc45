// Writing bytes of any length with a system call that takes less: in pieces
// the call can take, a short write continued where it stopped. Private to
// the platform, and the seam its tests write gigabytes through.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The most one call is given: what a signed 32-bit count holds, on every
// system (Linux takes at most a little less, and says so).
inline constexpr std::size_t kLargestPiece = 0x7FFFFFFF;

// Writes `bytes` with `write(piece)`, which returns how many of the piece's
// bytes it wrote, or 0 or less when it wrote none; stops at the first write
// that takes nothing. Returns how many bytes went out.
template <class WritePiece>
std::size_t WriteAll(std::span<const std::byte> bytes, WritePiece&& write) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::int64_t put = write(bytes.subspan(done, std::min(bytes.size() - done, kLargestPiece)));
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

}  // namespace platform
