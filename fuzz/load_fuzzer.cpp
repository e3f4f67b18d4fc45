// An input made from arbitrary bytes as each kind: it is taken exactly when
// the signature is there, and its image is the bytes plus a zero.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input.h"

namespace {

[[noreturn]] void Fail(const char* what, const carcolor::Input& input) {
  std::fprintf(stderr, "%s: %s\n", what, input.message.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto kind :
       {carcolor::InputKind::ColorText, carcolor::InputKind::ColorData, carcolor::InputKind::CarInfo}) {
    const carcolor::Input input = carcolor::MakeInput(kind, "fuzz", {data, size});
    const bool signed_ok = carcolor::HasSignature(kind, {data, size});
    if (input.ok() != signed_ok) Fail(signed_ok ? "a signed file failed" : "an unsigned file was taken", input);
    if (!input.ok()) {
      if (input.failure != carcolor::Failure::UnknownType || input.image || input.message != "fuzz - Unknown File Type")
        Fail("not a type failure", input);
      continue;
    }
    const carcolor::ByteReader image = input.image->view().reader();
    if (static_cast<std::size_t>(input.image->file_size()) != size || image.U8(static_cast<std::int64_t>(size)) != 0 ||
        (size > 0 && std::memcmp(image.Chars(0, static_cast<std::int64_t>(size))->data(), data, size) != 0))
      std::abort();
  }
  return 0;
}
