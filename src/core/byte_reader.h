// Bounds-checked reads of little-endian data at absolute offsets, and the
// writes that make a file of them.
//
// Every read of file data goes through here, and every write of a file the
// core makes. Offsets are signed 64-bit so that offset arithmetic done by
// callers cannot wrap before it is checked.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace carcolor {

class ByteReader {
 public:
  constexpr ByteReader() noexcept = default;
  constexpr explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  constexpr std::int64_t size() const noexcept { return static_cast<std::int64_t>(bytes_.size()); }

  // The same bytes, wherever each reader's are.
  bool SameBytes(const ByteReader& other) const noexcept {
    return bytes_.size() == other.bytes_.size() &&
           (bytes_.empty() || std::memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0);
  }

  // Written so that offset + length cannot overflow before the comparison.
  constexpr bool Contains(std::int64_t offset, std::int64_t length) const noexcept {
    return offset >= 0 && length >= 0 && length <= size() && offset <= size() - length;
  }

  std::optional<std::uint8_t> U8(std::int64_t offset) const noexcept {
    if (!Contains(offset, 1)) return std::nullopt;
    return bytes_[static_cast<std::size_t>(offset)];
  }

  std::optional<std::uint16_t> U16le(std::int64_t offset) const noexcept {
    if (!Contains(offset, 2)) return std::nullopt;
    const auto at = static_cast<std::size_t>(offset);
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }

  std::optional<std::int16_t> S16le(std::int64_t offset) const noexcept {
    const auto word = U16le(offset);
    if (!word) return std::nullopt;
    return static_cast<std::int16_t>(*word);
  }

  // The little-endian words at `offset`, as many as `out` holds, into `out`;
  // false, with `out` untouched, unless all of them are within the bytes.
  bool U16leRun(std::int64_t offset, std::span<std::uint16_t> out) const noexcept {
    const auto count = static_cast<std::int64_t>(out.size());
    if (count > size() / 2 || !Contains(offset, 2 * count)) return false;
    const auto at = static_cast<std::size_t>(offset);
    if constexpr (std::endian::native == std::endian::little) {
      // The file's order is the machine's: the words are its bytes.
      if (!out.empty()) std::memcpy(out.data(), bytes_.data() + at, 2 * out.size());
    } else {
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint16_t>(bytes_[at + 2 * i] | (bytes_[at + 2 * i + 1] << 8));
    }
    return true;
  }

  // The bytes at `offset`, as many as `out` holds, into `out`; false, with
  // `out` untouched, unless all of them are within the bytes.
  bool U8Run(std::int64_t offset, std::span<std::uint8_t> out) const noexcept {
    if (!Contains(offset, static_cast<std::int64_t>(out.size()))) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

  // The `length` bytes at `offset`, as a reader of their own.
  std::optional<ByteReader> Sub(std::int64_t offset, std::int64_t length) const noexcept {
    if (!Contains(offset, length)) return std::nullopt;
    return ByteReader(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
  }

  // The `length` bytes at `offset`.
  std::optional<std::span<const std::uint8_t>> Bytes(std::int64_t offset, std::int64_t length) const noexcept {
    if (!Contains(offset, length)) return std::nullopt;
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

  // The `length` bytes at `offset` as text.
  std::optional<std::string_view> Chars(std::int64_t offset, std::int64_t length) const noexcept {
    if (!Contains(offset, length)) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + offset, static_cast<std::size_t>(length));
  }

  // The text from `offset` up to the first zero byte; no zero before the end
  // of the bytes is a failure.
  std::optional<std::string_view> CString(std::int64_t offset) const noexcept {
    if (!Contains(offset, 1)) return std::nullopt;
    const auto at = static_cast<std::size_t>(offset);
    const void* zero = std::memchr(bytes_.data() + at, 0, bytes_.size() - at);
    if (zero == nullptr) return std::nullopt;
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (bytes_.data() + at));
    return std::string_view(reinterpret_cast<const char*>(bytes_.data() + at), length);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Writes little-endian data at absolute offsets into bytes a caller owns;
// a write that would not lie wholly within them writes nothing and is
// remembered, so that a file can be written top to bottom and checked once.
class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  // False once a write has fallen outside the bytes.
  bool ok() const noexcept { return ok_; }

  void U8(std::int64_t offset, std::uint8_t value) noexcept {
    if (Within(offset, 1)) bytes_[static_cast<std::size_t>(offset)] = value;
  }
  void U16le(std::int64_t offset, std::uint16_t value) noexcept {
    if (!Within(offset, 2)) return;
    bytes_[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
    bytes_[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void Bytes(std::int64_t offset, std::span<const std::uint8_t> values) noexcept {
    if (Within(offset, static_cast<std::int64_t>(values.size())) && !values.empty())
      std::memcpy(bytes_.data() + offset, values.data(), values.size());
  }
  void Chars(std::int64_t offset, std::string_view text) noexcept {
    Bytes(offset, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

 private:
  bool Within(std::int64_t offset, std::int64_t length) noexcept {
    ok_ &= ByteReader(bytes_).Contains(offset, length);
    return ok_;
  }

  std::span<std::uint8_t> bytes_;
  bool ok_ = true;
};

}  // namespace carcolor
