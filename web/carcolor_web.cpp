// carcolor for the web page: the core's inputs and documents over the bytes
// the page hands it, each document handed back in pieces as it is written:
// the report of a set, and what changed between it and another set. The
// page calls these from a worker, one at a time; every call sets the message,
// empty when it went well.
#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/diff_document.h"
#include "core/document.h"
#include "core/input.h"
#include "core/outcome.h"
#include "core/set_folder.h"

// The page's end of a document being written: takes each piece.
extern "C" __attribute__((import_module("carcolor"), import_name("output"))) void PageOutput(const void* bytes,
                                                                                             std::size_t size);

namespace {

constexpr std::array kDocuments = {carcolor::DocumentKind::Text, carcolor::DocumentKind::Html,
                                   carcolor::DocumentKind::Csv, carcolor::DocumentKind::Json};

// The pieces the page is handed: large enough that a call across costs
// nothing beside them, small enough to hand over as the document grows.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

struct Loaded {
  carcolor::Image image;
  std::string name;
};
// The set (0 to 2) and the other set it is compared with (3 to 5).
std::array<std::optional<Loaded>, 6> loaded;
std::optional<carcolor::Image> arriving;  // the bytes of the next load
std::string message;

int Said(const carcolor::Outcome& outcome) {
  message = outcome.Text();
  return outcome.ok() ? 0 : 1;
}

int Refused(std::string why) {
  message = std::move(why);
  return 1;
}

class PageSink final : public carcolor::OutputSink {
 public:
  PageSink() : OutputSink(kPieceBytes) {}
  bool Write(std::string_view bytes) override {
    PageOutput(bytes.data(), bytes.size());
    return true;
  }
};

}  // namespace

extern "C" {

// Memory for the page to put a name in, and to give back.
__attribute__((export_name("carcolor_alloc"))) void* Allocate(std::size_t size) {
  return std::malloc(size > 0 ? size : 1);
}
__attribute__((export_name("carcolor_free"))) void Free(void* block) {
  std::free(block);
}

// Which input a file is by its signature: 1 colordata, 2 carinfo, 0 the
// colortext, which has none.
__attribute__((export_name("carcolor_input_of"))) int InputOf(const std::uint8_t* bytes, std::size_t size) {
  message.clear();
  const std::span<const std::uint8_t> file(bytes, size);
  if (carcolor::HasSignature(carcolor::InputKind::ColorData, file)) return 1;
  if (carcolor::HasSignature(carcolor::InputKind::CarInfo, file)) return 2;
  return 0;
}

// Which of a dropped folder's files make its set, as the tools find a set
// given as its folder: `listing` holds for each file its name's size (two
// bytes, low first), its name, its head's size (one byte) and its first
// bytes. `places` gets each input's file as its index in the listing; 0 when
// all are found, otherwise the message says what the folder holds. A folder
// dropped with anything else (`alone` 0) is refused.
__attribute__((export_name("carcolor_set_in_folder"))) int SetInFolder(const std::uint8_t* listing, std::size_t size,
                                                                       const char* folder, std::size_t folder_size,
                                                                       int alone, std::int32_t* places) {
  const std::string_view folder_name(folder, folder_size);
  if (alone == 0) return Said(carcolor::DroppedFolderFailure(folder_name));
  const carcolor::ByteReader reader(std::span(listing, size));
  std::vector<carcolor::FileHead> files;
  std::vector<std::size_t> in_listing;  // each counted file's index in the listing
  std::int64_t at = 0;
  for (std::size_t index = 0; at < reader.size(); ++index) {
    const auto name_size = reader.U16le(at);
    const auto name = name_size ? reader.Chars(at + 2, *name_size) : std::nullopt;
    const auto head_size = name ? reader.U8(at + 2 + *name_size) : std::nullopt;
    const auto head = head_size ? reader.Bytes(at + 3 + *name_size, *head_size) : std::nullopt;
    if (!head) return Refused("the folder's listing is cut short");
    at += 3 + *name_size + *head_size;
    if (!carcolor::CountsInFolder(*name)) continue;
    files.push_back({*name, *head});
    in_listing.push_back(index);
  }
  const auto picked = carcolor::PickSetInFolder(files);
  if (const auto* not_a_set = std::get_if<carcolor::NotASet>(&picked)) {
    std::vector<std::string> names;
    for (const carcolor::FileHead& file : files) names.emplace_back(file.name);
    return Said(carcolor::NotASetFailure(folder_name, *not_a_set, names));
  }
  const std::span<std::int32_t, 3> found(places, 3);
  for (std::size_t k = 0; k < found.size(); ++k)
    found[k] = static_cast<std::int32_t>(in_listing[std::get<std::array<std::size_t, 3>>(picked)[k]]);
  return Said({});
}

// Room for the `size` bytes of the file `name` to load, for the page to
// fill: where they go, or null when there is no room.
__attribute__((export_name("carcolor_arriving"))) std::uint8_t* Arriving(std::size_t size, const char* name,
                                                                         std::size_t name_size) {
  arriving.reset();
  if (size > static_cast<std::size_t>(carcolor::kLargestInput)) {
    Said(carcolor::TooLargeFailure(std::string_view(name, name_size)));
    return nullptr;
  }
  arriving = carcolor::Image::Allocate(static_cast<std::int32_t>(size));
  if (!arriving) {
    Said(carcolor::FileFailure(carcolor::Failure::Allocation, {}));
    return nullptr;
  }
  message.clear();
  return arriving->file_bytes().data();
}

// Loads the bytes put where carcolor_arriving said, the file `name`, as
// input `input` (0 colortext, 1 colordata, 2 carinfo; 3 to 5 the same of the
// other set), as the window loads a file. 0 when it is loaded; otherwise the
// input keeps what it had.
__attribute__((export_name("carcolor_load"))) int Load(int input, const char* name, std::size_t name_size) {
  if (input < 0 || input > 5) return Refused("there is no input " + std::to_string(input));
  if (!arriving) return Refused("no bytes were put in place to load");
  std::string file_name(name, name_size);
  carcolor::Input result =
      carcolor::CheckInput(carcolor::kSetKinds[static_cast<std::size_t>(input) % 3], file_name, *std::move(arriving));
  arriving.reset();
  if (result.ok()) loaded[static_cast<std::size_t>(input)] = Loaded{std::move(*result.image), std::move(file_name)};
  return Said(result);
}

// Writes the document of the set, 0 text, 1 html, 2 csv or 3 json, to the
// page piece by piece, as the tool writes it with -o `name`: its report
// (`comparison` 0), as carcolor-report does, or what changed from it to the
// other set (1), as carcolor-diff does. 0 when it is whole; otherwise the
// message says why and, for a report, what it holds.
__attribute__((export_name("carcolor_write"))) int Write(int format, const char* name, std::size_t name_size,
                                                         int comparison) {
  if (format < 0 || format > 3) return Refused("there is no document " + std::to_string(format));
  const std::size_t inputs = comparison != 0 ? 6 : 3;
  for (std::size_t i = 0; i < inputs; ++i)
    if (!loaded[i]) return Refused("the inputs are not all loaded");
  const carcolor::DocumentKind kind = kDocuments[static_cast<std::size_t>(format)];
  const auto set = [](std::size_t first) {
    return carcolor::CarSet{loaded[first]->image.view(), loaded[first + 1]->image.view(),
                            loaded[first + 2]->image.view()};
  };
  const auto names = [](std::size_t first) {
    return carcolor::InputNames{loaded[first]->name, loaded[first + 1]->name, loaded[first + 2]->name};
  };
  PageSink sink;
  if (comparison != 0) {
    auto compared = carcolor::SetDiff::Compare(set(0), set(3));
    if (const auto* inconsistency = std::get_if<carcolor::SetInconsistency>(&compared))
      return Said(carcolor::SetFailure(inconsistency->inconsistency, inconsistency->old_set));
    carcolor::WriteDiffDocument(std::get<carcolor::SetDiff>(compared), kind, sink, {names(0), names(3)});
    message.clear();
    return 0;
  }
  const carcolor::DocumentEnd end = carcolor::WriteDocument(set(0), kind, sink, names(0));
  if (end.walk.inconsistency)
    return Said(
        carcolor::DataFailure(*end.walk.inconsistency, std::string_view(name, name_size), kind, end.walk.cars_visited));
  return Said({});
}

// The message of the last call, UTF-8.
__attribute__((export_name("carcolor_message"))) const char* Message() {
  return message.c_str();
}
__attribute__((export_name("carcolor_message_size"))) std::size_t MessageSize() {
  return message.size();
}

}  // extern "C"
