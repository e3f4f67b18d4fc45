// A sink that takes a document's bytes as a real one would and keeps only
// their count: the lines in the process, in the bench and in the lines
// module.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/document.h"

class DiscardingSink final : public carcolor::OutputSink {
 public:
  explicit DiscardingSink(std::size_t batch_bytes) : OutputSink(batch_bytes) {}
  bool Write(std::string_view bytes) override {
    written_ += bytes.size();
    // The bytes count as used, so that nothing that makes them is left out.
    asm volatile("" : : "r"(bytes.data()) : "memory");
    return true;
  }
  std::size_t written() const noexcept { return written_; }

 private:
  std::size_t written_ = 0;
};
