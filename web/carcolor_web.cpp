// carcolor for the web page: the core's loads and documents over files the
// page hands it in memory, each document handed back as it is written. The
// page calls these from a worker, one at a time.
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/load.h"
#include "core/report.h"
#include "platform/memory_files.h"

// The page's end of a document being written: takes each piece.
extern "C" __attribute__((import_module("carcolor"), import_name("output"))) void PageOutput(const void* bytes,
                                                                                             std::size_t size);

namespace {

constexpr std::array kInputs = {carcolor::InputKind::ColorText, carcolor::InputKind::ColorData,
                                carcolor::InputKind::CarInfo};

struct Loaded {
  std::optional<carcolor::Image> image;
  std::optional<platform::FileIdentity> identity;
  std::string name;
};
std::array<Loaded, 3> loaded;
std::string message;

int Said(const carcolor::Outcome& outcome) {
  message = outcome.message + (outcome.reason.empty() ? "" : ": " + outcome.reason);
  return outcome.ok() ? 0 : 1;
}

}  // namespace

extern "C" {

// Memory for the page to put a file's bytes or a name in, and to give back.
__attribute__((export_name("carcolor_alloc"))) void* Allocate(std::size_t size) {
  return std::malloc(size > 0 ? size : 1);
}
__attribute__((export_name("carcolor_free"))) void Free(void* block) {
  std::free(block);
}

// Which input a file is by its signature: 1 colordata, 2 carinfo, 0 the
// colortext, which has none.
__attribute__((export_name("carcolor_input_of"))) int InputOf(const std::uint8_t* bytes, std::size_t size) {
  const std::span<const std::uint8_t> file(bytes, size);
  if (carcolor::HasSignature(carcolor::InputKind::ColorData, file)) return 1;
  if (carcolor::HasSignature(carcolor::InputKind::CarInfo, file)) return 2;
  return 0;
}

// Loads the `size` bytes at `bytes`, the file `name`, as input `input` (0
// colortext, 1 colordata, 2 carinfo), as the window loads a file. 0 when it
// is loaded; otherwise the input keeps what it had and carcolor_message says
// why.
__attribute__((export_name("carcolor_load"))) int Load(int input, const char* name, std::size_t name_size,
                                                       const std::byte* bytes, std::size_t size) {
  if (input < 0 || input > 2) return 1;
  const std::string path(name, name_size);
  platform::memory::PutFile(path, std::span(bytes, size));
  carcolor::LoadResult result = carcolor::LoadInput(path, kInputs[static_cast<std::size_t>(input)]);
  platform::memory::RemoveFile(path);
  if (result.ok()) loaded[static_cast<std::size_t>(input)] = {std::move(result.image), result.identity, path};
  return Said(result);
}

// Writes the document of the three inputs, 0 text, 1 html, 2 csv or 3 json,
// as the file `name`, to the page piece by piece: what the tool writes with
// -o `name`. 0 when it is whole; otherwise carcolor_message says why and
// what it holds.
__attribute__((export_name("carcolor_write"))) int Write(int format, const char* name, std::size_t name_size) {
  constexpr std::array kFormats = {carcolor::DocumentKind::Text, carcolor::DocumentKind::Html,
                                   carcolor::DocumentKind::Csv, carcolor::DocumentKind::Json};
  if (format < 0 || format > 3 || !loaded[0].image || !loaded[1].image || !loaded[2].image) return 1;
  platform::memory::SetOutput([](std::string_view, std::span<const std::byte> bytes) {
    PageOutput(bytes.data(), bytes.size());
    return true;
  });
  const carcolor::CarSet set{loaded[0].image->view(), loaded[1].image->view(), loaded[2].image->view()};
  return Said(carcolor::WriteReport(set, {loaded[0].identity, loaded[1].identity, loaded[2].identity},
                                    kFormats[static_cast<std::size_t>(format)],
                                    carcolor::Destination::File(std::string(name, name_size)), carcolor::kBatchBytes,
                                    {loaded[0].name, loaded[1].name, loaded[2].name}));
}

// The message of the last load or document, UTF-8.
__attribute__((export_name("carcolor_message"))) const char* Message() {
  return message.c_str();
}
__attribute__((export_name("carcolor_message_size"))) std::size_t MessageSize() {
  return message.size();
}

}  // extern "C"
