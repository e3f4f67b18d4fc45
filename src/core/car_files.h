// The three car-data files: their signatures and the walk over a set.
//
// colortext: a table of 16-bit name offsets from byte 0, then the names.
// colordata: "CCOL00\0", a byte, then one signed 16-bit colour-list offset
//            per car from byte 8, then the colour lists (16-bit name indices).
// carinfo:   "CAR\0", four bytes, then an 8-byte record per car from byte 8
//            (identifier low and high halves, colour-block offset), then the
//            colour blocks: n colour words, n per-colour bytes, a byte, an
//            optional 0x7F marker and the car name.
// All numbers are little-endian; every offset counts from its file's start.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/byte_reader.h"
#include "core/image.h"

namespace carcolor {

enum class InputKind { ColorText, ColorData, CarInfo };

// Where the layouts put what they hold at fixed places.
inline constexpr std::int64_t kCarListStart = 8;     // colordata: car 0's colour-list offset
inline constexpr std::int64_t kCarRecordsStart = 8;  // carinfo: car 0's record
inline constexpr std::int64_t kCarRecordSize = 8;
inline constexpr std::uint8_t kMarker = 0x7F;  // carinfo: the optional marker before a car's name

// The kinds of a set's three files, in the order they are given.
inline constexpr std::array kSetKinds = {InputKind::ColorText, InputKind::ColorData, InputKind::CarInfo};

// "colortext", "colordata" or "carinfo".
std::string_view KindName(InputKind kind);

// The leading bytes a file of this kind must start with; empty for colortext.
std::string_view Signature(InputKind kind);

// True when the file's own bytes begin with the kind's signature. A file
// shorter than its signature fails.
bool HasSignature(InputKind kind, std::span<const std::uint8_t> file_bytes);

struct CarSet {
  ImageView colortext;
  ImageView colordata;
  ImageView carinfo;
};

// Why a set cannot be walked further: which file, which car, what is wrong.
struct Inconsistency {
  enum class Problem {
    CarListMissing,     // colordata too short for the first car-list entry
    ListOffsetOutside,  // colordata: the car's colour-list offset
    ListDecreasing,     // colordata: the list ends before it starts
    ListOutside,        // colordata: the list itself
    RecordOutside,      // carinfo: the car record
    BlockOutside,       // carinfo: the colour block or the name
    NameEntryOutside,   // colortext: the name-table entry of the index
    NameOutside,        // colortext: the name the entry points at
  };
  Problem problem;
  std::int64_t car = 0;  // from 0
  std::int64_t car_count = 0;
  std::int64_t colour = 0;       // from 0; for the colortext problems
  std::uint16_t name_index = 0;  // for the colortext problems
};

struct Colour {
  std::uint8_t byte;
  std::uint16_t word;  // red in bits 0-4, green 5-9, blue 10-14
  std::uint16_t name;  // which colour name it carries (CarWalk::ColourName)

  // The 5-bit components, 0 to 31.
  unsigned red() const noexcept { return word & 31u; }
  unsigned green() const noexcept { return (word >> 5) & 31u; }
  unsigned blue() const noexcept { return (word >> 10) & 31u; }
};

// A component as the reports show it: times 8, from 0 to 248.
constexpr unsigned ShownComponent(unsigned component) noexcept {
  return component * 8;
}

// Colours of a car, read in runs: one bounds check for each of their three
// parts in the files.
struct ColourRun {
  static constexpr std::size_t kMost = 256;
  std::int64_t first = 0;  // the first colour's index in its car
  std::size_t count = 0;
  std::array<std::uint16_t, kMost> names, words;
  std::array<std::uint8_t, kMost> bytes;

  Colour operator[](std::size_t k) const { return {bytes[k], words[k], names[k]}; }
};

// The colours of a car that CarWalk::ReadCar read: its colour-name indices
// in colordata, its colour words and bytes in carinfo. Only ReadCar makes
// one, and its count is what all three parts hold, so that every colour up
// to the count can be read.
class CarColours {
 public:
  std::int64_t count() const noexcept { return count_; }
  // The same name indices, words and bytes, colour for colour.
  bool SameBytes(const CarColours& other) const noexcept {
    return names_.SameBytes(other.names_) && words_.SameBytes(other.words_) && bytes_.SameBytes(other.bytes_);
  }

 private:
  friend class CarWalk;
  friend class NameCheck;
  CarColours(ByteReader names, ByteReader words, ByteReader bytes) noexcept
      : names_(names),
        words_(words),
        bytes_(bytes),
        count_(std::min({names.size() / 2, words.size() / 2, bytes.size()})) {}

  ByteReader names_, words_, bytes_;
  std::int64_t count_;
};

// A car as the documents show it, its colours aside.
struct CarHead {
  std::uint16_t id_high;
  std::uint16_t id_low;
  bool marked;
  std::string_view name;

  std::uint32_t identifier() const noexcept { return std::uint32_t{id_high} << 16 | id_low; }
};

// One car whose every byte lies within its files: every colour of it can be
// read.
struct Car : CarHead {
  CarColours colours;  // one more than n for an odd-length list

  std::int64_t colour_count() const noexcept { return colours.count(); }
};

// Reads a set in colordata order, nothing outside the three images. It holds
// nothing but the images: every call reads them again.
class CarWalk {
 public:
  explicit CarWalk(const CarSet& set);

  // The car count of the colordata file; zero or less means no cars.
  std::variant<std::int64_t, Inconsistency> CarCount() const;

  // Car `index` (below the car count), or what stops it from being read. The
  // names its colours carry are not looked up: a NameCheck does that.
  std::variant<Car, Inconsistency> ReadCar(std::int64_t index, std::int64_t car_count) const;

  // Calls `visit(run)` for each ColourRun of a car that ReadCar returned,
  // in order.
  template <class Visit>
  void ForEachColourRun(const Car& car, Visit&& visit) const;
  // The run of a car's colours that starts with colour `first`, below its
  // colour count.
  void ReadColourRun(const Car& car, std::int64_t first, ColourRun& run) const;

  // Colour name `index`: its text, or which part of colortext does not hold
  // it.
  enum class NameProblem { EntryOutside, NameOutside };
  std::variant<std::string_view, NameProblem> LookUpName(std::uint16_t index) const;
  // The text of a colour name that a NameCheck found; empty for one it did not.
  std::string_view ColourName(std::uint16_t index) const {
    const auto name = LookUpName(index);
    const auto* text = std::get_if<std::string_view>(&name);
    return text != nullptr ? *text : std::string_view();
  }
  // How many entries colortext's name table has room for.
  std::size_t name_entries() const noexcept;

 private:
  ByteReader colortext_;
  ByteReader colordata_;
  ByteReader carinfo_;
  std::int32_t colordata_size_;
};

// Finds whether the colour names a walk's cars carry are all in colortext,
// looking each index up once however many colours carry it.
class NameCheck {
 public:
  explicit NameCheck(const CarWalk& walk) : walk_(walk) {}

  // What is wrong with the names of car `index` of `car_count`, if anything.
  std::optional<Inconsistency> Check(const Car& car, std::int64_t index, std::int64_t car_count);

  // True when a car checked carries name `index`, and it was found.
  bool Found(std::uint16_t index) const { return !states_.empty() && states_[index] == kFound; }

 private:
  enum State : std::uint8_t { kUnknown, kFound, kEntryOutside, kNameOutside };

  const CarWalk& walk_;
  std::vector<State> states_;    // for every index a colour can carry, once a colour carries one
  std::size_t found_below_ = 0;  // every entry before it is found
};

inline void CarWalk::ReadColourRun(const Car& car, std::int64_t first, ColourRun& run) const {
  const CarColours& colours = car.colours;
  run.first = first;
  run.count = static_cast<std::size_t>(std::clamp<std::int64_t>(colours.count() - first, 0, ColourRun::kMost));
  // Within all three parts, as the count is what they hold.
  colours.names_.U16leRun(2 * first, std::span(run.names).first(run.count));
  colours.words_.U16leRun(2 * first, std::span(run.words).first(run.count));
  colours.bytes_.U8Run(first, std::span(run.bytes).first(run.count));
}

template <class Visit>
void CarWalk::ForEachColourRun(const Car& car, Visit&& visit) const {
  ColourRun run;
  for (std::int64_t first = 0; first < car.colour_count(); first += ColourRun::kMost) {
    ReadColourRun(car, first, run);
    visit(run);
  }
}

// How a walk over a set ended.
struct WalkEnd {
  std::int64_t cars_visited = 0;               // cars handed to the visitor whole
  bool stopped = false;                        // the visitor asked to stop
  std::optional<Inconsistency> inconsistency;  // what could not be read
};

// Gets each car of a set in order, checked whole (its bytes and its colours'
// names), with the walk that reads its colours; false stops the walk.
using CarVisitor = std::function<bool(std::int64_t index, const Car& car, const CarWalk& walk)>;

// Visits the cars of `set` up to the first one that cannot be read whole.
WalkEnd WalkCars(const CarSet& set, const CarVisitor& visit);

}  // namespace carcolor
