// What the fuzzers of two sets share: the input split into the six files,
// each in an image of exactly its bytes, and a sink that keeps a document.
// Input: five little-endian 16-bit lengths (the first five files), then the
// six files one after the other: the first set's colortext, colordata and
// carinfo, then the second's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/car_files.h"
#include "core/document.h"
#include "core/image.h"
#include "image_of.h"

namespace carcolor::testing {

class TwoSets {
 public:
  // Null for an input too short to hold the lengths.
  static std::optional<TwoSets> Split(std::span<const std::uint8_t> input) {
    if (input.size() < 10) return std::nullopt;
    std::size_t at = 10;
    std::array<std::span<const std::uint8_t>, 6> files;
    for (std::size_t i = 0; i < 5; ++i) {
      const std::size_t length = std::min<std::size_t>(input[2 * i] | input[2 * i + 1] << 8, input.size() - at);
      files[i] = input.subspan(at, length);
      at += length;
    }
    files[5] = input.subspan(at);
    return TwoSets(files);
  }

  CarSet first() const { return {images_[0].view(), images_[1].view(), images_[2].view()}; }
  CarSet second() const { return {images_[3].view(), images_[4].view(), images_[5].view()}; }

 private:
  explicit TwoSets(const std::array<std::span<const std::uint8_t>, 6>& files)
      : images_{ImageOf(files[0]), ImageOf(files[1]), ImageOf(files[2]),
                ImageOf(files[3]), ImageOf(files[4]), ImageOf(files[5])} {}
  std::array<Image, 6> images_;
};

class CollectingSink final : public OutputSink {
 public:
  bool Write(std::string_view bytes) override {
    text += bytes;
    return true;
  }
  std::string text;
};

}  // namespace carcolor::testing
