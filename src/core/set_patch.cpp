#include "core/set_patch.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

#include "core/diff_parts.h"

namespace carcolor {
namespace {

constexpr std::int64_t kLargestOffset = 0xFFFF;     // of a colour block or a colour name
constexpr std::int64_t kLargestListStart = 0x7FFF;  // of a colour list, a signed offset
constexpr std::int64_t kMostCars = 0x7FFF / 2 - 4;  // what car 0's list offset can count

using Status = ChangeOutcome::Status;

// ---- Names for a person ------------------------------------------------------

// A name of the files in a line for a person: decoded as the documents
// decode names, a control character shown as U+FFFD, so that the line stays
// one line and a terminal obeys nothing in it.
constexpr ByteForms kShownBytes =
    MakeByteForms([](char32_t code, char* out) { return PutUtf8(out, IsControl(code) ? char32_t{0xFFFD} : code); });

std::string ShownText(std::string_view bytes) {
  std::string out;
  AppendForms(out, bytes, kShownBytes);
  return out;
}

// A colour as the text report shows it, its name first: "Red (R:248 G:000
// B:000)"; with its byte or word where that is what tells it from `other`.
struct ShownColour {
  std::uint8_t byte;
  std::uint16_t word;
  std::string_view name;

  bool operator==(const ShownColour&) const = default;
};

ShownColour Shown(const ColourValue& value) {
  return {value.byte, value.word, value.name};
}

// A colour's component as the report shows it, three digits.
std::string ComponentText(unsigned component) {
  const unsigned shown = ShownComponent(component) % 1000;
  return {static_cast<char>('0' + shown / 100), static_cast<char>('0' + shown / 10 % 10),
          static_cast<char>('0' + shown % 10)};
}

std::string Said(const ShownColour& colour, const ShownColour& other) {
  const Colour decoded{colour.byte, colour.word, 0};
  std::string text = ShownText(colour.name) + " (R:" + ComponentText(decoded.red()) +
                     " G:" + ComponentText(decoded.green()) + " B:" + ComponentText(decoded.blue());
  char hex[4];
  if (colour.byte != other.byte) {
    PutHex2(hex, colour.byte);
    text += ", byte " + std::string(hex, 2);
  }
  if (colour.word != other.word && (colour.word & 0x7FFF) == (other.word & 0x7FFF)) {
    PutHex4(hex, colour.word);
    text += ", word " + std::string(hex, 4);
  }
  return text + ")";
}

std::string Marker(bool marked) {
  return marked ? "the marker [R]" : "no marker";
}

std::string CarLabel(std::uint32_t identifier, std::string_view name) {
  return IdentifierText(identifier, " ") + " " + ShownText(name);
}

std::string PlaceText(const CarPlace& place) {
  std::string text = IdentifierText(place.identifier, " ");
  if (place.occurrence > 0) text += " (occurrence " + std::to_string(place.occurrence) + ")";
  return text;
}

// ---- The set the changes are carried onto ------------------------------------

class Target {
 public:
  explicit Target(const CarSet& set) : set_(set), walk_(set), names_(walk_) {}
  Target(const Target&) = delete;  // its name check looks at its walk
  Target& operator=(const Target&) = delete;

  // Reads and checks every car; what stops it, if anything.
  std::optional<Inconsistency> Read() {
    const auto count = walk_.CarCount();
    if (const auto* inconsistency = std::get_if<Inconsistency>(&count)) return *inconsistency;
    count_ = std::max<std::int64_t>(std::get<std::int64_t>(count), 0);
    for (std::int64_t index = 0; index < count_; ++index) {
      const auto read = walk_.ReadCar(index, count_);
      if (const auto* inconsistency = std::get_if<Inconsistency>(&read)) return *inconsistency;
      const Car& car = std::get<Car>(read);
      if (auto inconsistency = names_.Check(car, index, count_)) return *inconsistency;
      identifiers_.push_back(car.identifier());
      tails_.push_back((car.marked ? 1 : 0) + static_cast<std::int64_t>(car.name.size()));
    }
    by_key_.resize(identifiers_.size());
    std::iota(by_key_.begin(), by_key_.end(), 0);
    std::stable_sort(by_key_.begin(), by_key_.end(), [&](std::int64_t a, std::int64_t b) {
      return identifiers_[static_cast<std::size_t>(a)] < identifiers_[static_cast<std::size_t>(b)];
    });
    occurrences_.assign(identifiers_.size(), 0);
    for (std::size_t k = 1; k < by_key_.size(); ++k) {
      const auto at = static_cast<std::size_t>(by_key_[k]), before = static_cast<std::size_t>(by_key_[k - 1]);
      if (identifiers_[at] == identifiers_[before]) occurrences_[at] = occurrences_[before] + 1;
    }
    return std::nullopt;
  }

  const CarSet& set() const { return set_; }
  const CarWalk& walk() const { return walk_; }
  // True when a car of the target carries colour name `index`.
  bool NameUsed(std::uint16_t index) const { return names_.Found(index); }
  std::int64_t count() const { return count_; }
  std::uint32_t identifier(std::int64_t index) const { return identifiers_[static_cast<std::size_t>(index)]; }
  std::int64_t occurrence(std::int64_t index) const { return occurrences_[static_cast<std::size_t>(index)]; }
  Car car(std::int64_t index) const { return std::get<Car>(walk_.ReadCar(index, count_)); }

  ShownColour colour(const Car& car, std::int64_t j) const {
    ColourRun run;
    walk_.ReadColourRun(car, j, run);
    return {run.bytes[0], run.words[0], walk_.ColourName(run.names[0])};
  }

  // The car of `identifier` that is its `occurrence`th.
  std::optional<std::int64_t> Find(std::uint32_t identifier, std::int64_t occurrence) const {
    const auto first = std::lower_bound(
        by_key_.begin(), by_key_.end(), identifier,
        [&](std::int64_t at, std::uint32_t id) { return identifiers_[static_cast<std::size_t>(at)] < id; });
    const std::int64_t offset = first - by_key_.begin() + occurrence;
    if (occurrence < 0 || offset >= static_cast<std::int64_t>(by_key_.size())) return std::nullopt;
    const std::int64_t index = by_key_[static_cast<std::size_t>(offset)];
    if (identifiers_[static_cast<std::size_t>(index)] != identifier) return std::nullopt;
    return index;
  }

  // Where car `index`'s colour list lies in colordata.
  std::pair<std::int64_t, std::int64_t> ListBounds(std::int64_t index) const {
    const ByteReader colordata = set_.colordata.reader();
    const std::int64_t start = *colordata.S16le(kCarListStart + 2 * index);
    const std::int64_t end =
        index + 1 < count_ ? std::int64_t{*colordata.S16le(kCarListStart + 2 * index + 2)} : set_.colordata.file_size();
    return {start, end};
  }

  std::int64_t block(std::int64_t index) const {
    return *set_.carinfo.reader().U16le(kCarRecordsStart + kCarRecordSize * index + 4);
  }

  // The bytes of car `index`'s colour block that its reading takes: from its
  // offset to its name's end, the zero after it when the file holds it.
  std::pair<std::int64_t, std::int64_t> Footprint(std::int64_t index) const {
    const std::int64_t start = block(index);
    const std::int64_t n = ListLength(index) / 2;
    const std::int64_t name_end = start + 3 * n + 1 + tails_[static_cast<std::size_t>(index)];
    return {start, std::min<std::int64_t>(name_end + 1, set_.carinfo.file_size())};
  }

  std::int64_t ListLength(std::int64_t index) const {
    const auto [start, end] = ListBounds(index);
    return end - start;
  }

 private:
  CarSet set_;
  CarWalk walk_;
  NameCheck names_;
  std::int64_t count_ = 0;
  std::vector<std::uint32_t> identifiers_;
  std::vector<std::int64_t> tails_;  // of each car: its marker and its name, in bytes
  std::vector<std::int64_t> occurrences_;
  std::vector<std::int64_t> by_key_;  // the cars by identifier, each identifier's in their order
};

// ---- What a change finds --------------------------------------------------------

// Each thing a change replaces holds its old value, its new one, or neither.
class Tally {
 public:
  void Old() { old_ = true; }
  void New() { new_ = true; }
  void Neither(std::string why) {
    if (neither_.empty()) neither_ = std::move(why);
  }
  void Of(bool is_old, bool is_new, const std::function<std::string()>& why) {
    if (is_old)
      Old();
    else if (is_new)
      New();
    else
      Neither(why());
  }

  ChangeOutcome Outcome() const {
    if (!neither_.empty()) return {Status::Rejected, neither_};
    if (old_ && new_) return {Status::Rejected, "some of the change is here already and some is not"};
    if (new_ && !old_) return {Status::AlreadyApplied, {}};
    return {Status::Applied, {}};
  }

 private:
  bool old_ = false, new_ = false;
  std::string neither_;
};

// Where a car and a car of the comparison first differ, if they do.
std::optional<std::string> FirstDifference(const Target& target, const Car& car, const CarValue& value,
                                           const std::vector<ColourEdit>& colours, bool old) {
  if (car.marked != value.marked)
    return "it has " + Marker(car.marked) + " here, the change expects " + Marker(value.marked);
  if (car.name != value.name)
    return "its name is " + ShownText(car.name) + " here, the change expects " + ShownText(value.name);
  if (car.colour_count() != static_cast<std::int64_t>(colours.size()))
    return "it has " + std::to_string(car.colour_count()) + " colours here, the change expects " +
           std::to_string(colours.size());
  for (const ColourEdit& edit : colours) {
    const ShownColour here = target.colour(car, edit.index);
    const ShownColour expected = Shown(old ? *edit.old_colour : *edit.new_colour);
    if (here != expected)
      return "colour " + std::to_string(edit.index + 1) + " is " + Said(here, expected) + " here, the change expects " +
             Said(expected, here);
  }
  return std::nullopt;
}

// The colours a changed car adds, or removes; and how many it had and has.
struct ColourCounts {
  std::int64_t old_count = -1, new_count = -1;  // -1 where the change does not say
  std::vector<const ColourEdit*> added, removed, changed;
};

ColourCounts CountsOf(const CarEdit& change) {
  ColourCounts counts;
  for (const ColourEdit& colour : change.colours) {
    switch (colour.kind) {
      case ColourChange::Kind::Added: counts.added.push_back(&colour); break;
      case ColourChange::Kind::Removed: counts.removed.push_back(&colour); break;
      default: counts.changed.push_back(&colour); break;
    }
  }
  if (!counts.added.empty()) {
    counts.old_count = counts.added.front()->index;
    counts.new_count = counts.added.back()->index + 1;
  } else if (!counts.removed.empty()) {
    counts.old_count = counts.removed.back()->index + 1;
    counts.new_count = counts.removed.front()->index;
  }
  return counts;
}

ChangeOutcome CheckChanged(const Target& target, const CarEdit& change, std::int64_t index) {
  const Car car = target.car(index);
  Tally tally;
  if (change.old_car->marked != change.new_car->marked)
    tally.Of(car.marked == change.old_car->marked, car.marked == change.new_car->marked, [] { return ""; });
  if (change.old_car->name != change.new_car->name)
    tally.Of(car.name == change.old_car->name, car.name == change.new_car->name, [&] {
      return "its name is " + ShownText(car.name) + " here, the change expects " + ShownText(change.old_car->name);
    });
  const ColourCounts counts = CountsOf(change);
  const std::int64_t here = car.colour_count();
  for (const ColourEdit* colour : counts.changed) {
    if (colour->index >= here) {
      tally.Neither("it has " + std::to_string(here) + " colours here, the change expects colour " +
                    std::to_string(colour->index + 1));
      continue;
    }
    const ShownColour held = target.colour(car, colour->index);
    const ShownColour old_colour = Shown(*colour->old_colour), new_colour = Shown(*colour->new_colour);
    tally.Of(held == old_colour, held == new_colour, [&] {
      return "colour " + std::to_string(colour->index + 1) + " is " + Said(held, old_colour) +
             " here, the change expects " + Said(old_colour, held);
    });
  }
  const auto these_here = [&](const std::vector<const ColourEdit*>& colours, std::int64_t from, bool old) {
    for (std::size_t k = 0; k < colours.size(); ++k) {
      const ColourValue& value = old ? *colours[k]->old_colour : *colours[k]->new_colour;
      if (target.colour(car, from + static_cast<std::int64_t>(k)) != Shown(value)) return false;
    }
    return true;
  };
  if (!counts.added.empty())
    tally.Of(here == counts.old_count, here == counts.new_count && these_here(counts.added, counts.old_count, false),
             [&] {
               return "it has " + std::to_string(here) + " colours here, the change expects " +
                      std::to_string(counts.old_count);
             });
  // A list of the new length holds the change already: a list that ends
  // with colours alike would otherwise lose another of them each time.
  if (!counts.removed.empty()) {
    const auto removed = static_cast<std::int64_t>(counts.removed.size());
    tally.Of(here != counts.new_count && here >= removed && these_here(counts.removed, here - removed, true),
             here == counts.new_count, [&] {
               return "it has " + std::to_string(here) + " colours here, which do not end with the " +
                      std::to_string(removed) + " the change removes";
             });
  }
  return tally.Outcome();
}

// ---- The new set's cars, in order ------------------------------------------------

// A car of the new set: the target's car it is, or the change that adds it,
// and the change applied to it.
struct Planned {
  std::int64_t target = -1;  // none for a car added
  const CarEdit* change = nullptr;
  std::int64_t reuse = -1;  // for a car added: a target's car removed whose block reads as it is to
};

// A colour of the new set as it is to be written: its byte, its word and
// the index of its name.
struct Intended {
  std::uint8_t byte;
  std::uint16_t word;
  std::uint16_t index;
};

// Where each colour name a change brings is in the new colortext: an entry
// of the target's that holds it (the one the target's colours use first),
// or one added after the target's.
class NameTable {
 public:
  void Need(const std::string& name) { needed_.emplace(name, -1); }

  // Finds every name needed among the target's, then adds the rest; false
  // when an index or an offset would pass 65535 (`why` says which).
  bool Place(const Target& target, std::string& why) {
    const CarSet& set = target.set();
    std::size_t unplaced = 0;
    for (const auto& entry : needed_) unplaced += entry.second < 0 ? 1 : 0;
    // The target's colours in order, each index looked at once.
    std::vector<bool> seen(std::size_t{1} << 16, false);
    for (std::int64_t i = 0; i < target.count() && unplaced > 0; ++i) {
      const Car car = target.car(i);
      target.walk().ForEachColourRun(car, [&](const ColourRun& run) {
        for (std::size_t k = 0; k < run.count && unplaced > 0; ++k) {
          if (seen[run.names[k]]) continue;
          seen[run.names[k]] = true;
          const auto found = needed_.find(std::string(target.walk().ColourName(run.names[k])));
          if (found != needed_.end() && found->second < 0) {
            found->second = run.names[k];
            --unplaced;
          }
        }
      });
    }
    // Entries no colour uses, the first that holds each name.
    for (std::size_t k = 0; k < target.walk().name_entries() && unplaced > 0; ++k) {
      const auto name = target.walk().LookUpName(static_cast<std::uint16_t>(k));
      if (const auto* text = std::get_if<std::string_view>(&name)) {
        const auto found = needed_.find(std::string(*text));
        if (found != needed_.end() && found->second < 0) {
          found->second = static_cast<std::int64_t>(k);
          --unplaced;
        }
      }
    }
    // The rest after the target's bytes: first a zero in the place of the
    // one that followed them (a name may end there, or start there and be
    // empty), then the new entries together, then their names.
    std::int64_t end = set.colortext.file_size();
    if (unplaced > 0) ++end;
    first_new_ = (end + 1) / 2;
    std::int64_t next = first_new_;
    for (auto& [name, index] : needed_)
      if (index < 0) added_.push_back(&name), index = next++;
    if (next - 1 > kLargestOffset) {
      why = "the colortext file would need colour name " + std::to_string(next - 1) +
            ", past the 65535 its indices reach";
      return false;
    }
    std::int64_t at = 2 * next;
    for (const std::string* name : added_) {
      if (at > kLargestOffset) {
        why = "the colortext file would need a colour name at offset " + std::to_string(at) +
              ", past the 65535 its offsets reach";
        return false;
      }
      at += static_cast<std::int64_t>(name->size()) + 1;
    }
    size_ = added_.empty() ? set.colortext.file_size() : at;
    return true;
  }

  std::uint16_t IndexOf(const std::string& name) const { return static_cast<std::uint16_t>(needed_.at(name)); }
  // True when `check(name, index)` holds for every name the changes bring.
  template <class Check>
  bool All(Check&& check) const {
    return std::all_of(needed_.begin(), needed_.end(),
                       [&](const auto& entry) { return check(entry.first, static_cast<std::uint16_t>(entry.second)); });
  }
  std::int64_t size() const { return size_; }

  // The new colortext: the target's, then the names added.
  void Write(const Target& target, ByteWriter& out) const {
    const ByteReader colortext = target.set().colortext.reader();
    out.Chars(0, *colortext.Chars(0, target.set().colortext.file_size()));
    std::int64_t at = 2 * (first_new_ + static_cast<std::int64_t>(added_.size()));
    for (std::size_t k = 0; k < added_.size(); ++k) {
      out.U16le(2 * (first_new_ + static_cast<std::int64_t>(k)), static_cast<std::uint16_t>(at));
      out.Chars(at, *added_[k]);
      at += static_cast<std::int64_t>(added_[k]->size()) + 1;
    }
  }

 private:
  std::map<std::string, std::int64_t> needed_;  // each name and its index, or -1
  std::vector<const std::string*> added_;
  std::int64_t first_new_ = 0, size_ = 0;
};

// The colours car `planned` is to have, each handed to `visit(j, colour)`.
template <class Visit>
void ForEachIntended(const Target& target, const NameTable& names, const Planned& planned, const Car* car,
                     Visit&& visit) {
  const CarEdit* change = planned.change;
  if (car == nullptr) {
    for (const ColourEdit& colour : change->colours)
      visit(colour.index,
            Intended{colour.new_colour->byte, colour.new_colour->word, names.IndexOf(colour.new_colour->name)});
    return;
  }
  const ColourCounts counts = change ? CountsOf(*change) : ColourCounts{};
  const std::int64_t kept = car->colour_count() - static_cast<std::int64_t>(counts.removed.size());
  std::size_t next_change = 0;
  ColourRun run;
  for (std::int64_t first = 0; first < kept; first += static_cast<std::int64_t>(ColourRun::kMost)) {
    target.walk().ReadColourRun(*car, first, run);
    for (std::size_t k = 0; k < run.count && first + static_cast<std::int64_t>(k) < kept; ++k) {
      const std::int64_t j = first + static_cast<std::int64_t>(k);
      if (next_change < counts.changed.size() && counts.changed[next_change]->index == j) {
        const ColourValue& now = *counts.changed[next_change++]->new_colour;
        // A name it holds already keeps its index.
        const bool same_name = now.name == target.walk().ColourName(run.names[k]);
        visit(j, Intended{now.byte, now.word, same_name ? run.names[k] : names.IndexOf(now.name)});
        continue;
      }
      visit(j, Intended{run.bytes[k], run.words[k], run.names[k]});
    }
  }
  for (const ColourEdit* colour : counts.added)
    visit(colour->index,
          Intended{colour->new_colour->byte, colour->new_colour->word, names.IndexOf(colour->new_colour->name)});
}

// The target's car that a car of the new set is, read once by whoever asks
// the functions here about it; none for a car added.
std::optional<Car> TargetCar(const Target& target, const Planned& planned) {
  return planned.target >= 0 ? std::optional(target.car(planned.target)) : std::nullopt;
}

// The marker and the name a car of the new set is to have.
struct Tail {
  bool marked;
  std::string_view name;
};
Tail IntendedTail(const Planned& planned, const Car* car) {
  if (car == nullptr || (planned.change && planned.change->head_changed()))
    return {planned.change->new_car->marked, planned.change->new_car->name};
  return {car->marked, car->name};
}

std::int64_t IntendedCount(const Planned& planned, const Car* car) {
  if (car == nullptr) return static_cast<std::int64_t>(planned.change->colours.size());
  const ColourCounts counts = planned.change ? CountsOf(*planned.change) : ColourCounts{};
  return car->colour_count() - static_cast<std::int64_t>(counts.removed.size()) +
         static_cast<std::int64_t>(counts.added.size());
}

// ---- The new set's bytes ----------------------------------------------------------

// How each car of the new set is written.
struct CarLayout {
  bool fresh = false;        // its list and its block written anew, the block at the end
  std::int64_t block = 0;    // where its colour block is
  bool write_block = false;  // its block written at `block`, anew or in place
};

// The three files of the new set, laid out before a byte of them is
// written: every offset decided and checked, then the bytes in one pass.
class Layout {
 public:
  Layout(const Target& target, const NameTable& names, const std::vector<Planned>& cars, ImageAllocator allocator)
      : target_(target), names_(names), cars_(cars), allocator_(allocator), layouts_(cars.size()) {
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      const Planned& car = cars_[i];
      // An odd-length list's last colour takes bytes of the next list and of
      // the block that its colours do not own: such a car is written anew
      // when its colours change, as is one whose colours come or go.
      if (car.target >= 0 && car.change &&
          (CountChanges(car) || (target_.ListLength(car.target) % 2 != 0 && !car.change->colours.empty())))
        fresh_.insert(i);
    }
  }

  // Car `car` written anew, its list and its block.
  void MakeFresh(std::size_t car) { fresh_.insert(car); }

  // The three files; or what does not fit in them, or the memory for them
  // that could not be had.
  std::variant<std::vector<Image>, Outcome> Write() {
    if (static_cast<std::int64_t>(cars_.size()) > kMostCars)
      return DoesNotFitFailure("the colordata file would need room for " + std::to_string(cars_.size()) +
                               " cars, more than the " + std::to_string(kMostCars) + " its first offset can count");
    std::string why;
    if (!DecideBlocks(why)) return DoesNotFitFailure(why);
    std::vector<Image> files;
    std::optional<Image> colortext = Zeroed(names_.size(), target_.set().colortext.file_size());
    if (!colortext) return FileFailure(Failure::Allocation, {});
    ByteWriter writer(colortext->file_bytes());
    names_.Write(target_, writer);
    files.push_back(std::move(*colortext));
    auto colordata = WriteColorData();
    if (auto* failed = std::get_if<Outcome>(&colordata)) return std::move(*failed);
    files.push_back(std::move(std::get<Image>(colordata)));
    std::optional<Image> carinfo = WriteCarInfo();
    if (!carinfo) return FileFailure(Failure::Allocation, {});
    files.push_back(std::move(*carinfo));
    return files;
  }

  const CarLayout& of(std::size_t car) const { return layouts_[car]; }

 private:
  // An image of `size` bytes, those from `from` on zeros: the caller writes
  // the rest. None when there is no memory for it.
  std::optional<Image> Zeroed(std::int64_t size, std::int64_t from = 0) const {
    std::optional<Image> image = Image::Allocate(static_cast<std::int32_t>(size), allocator_);
    if (!image) return image;
    const auto bytes = image->file_bytes();
    std::fill(bytes.begin() + std::min<std::int64_t>(from, size), bytes.end(), std::uint8_t{0});
    return image;
  }

  // A list written anew: of every car added, and of those written anew.
  bool FreshList(std::size_t car) const { return cars_[car].target < 0 || fresh_.count(car) > 0; }

  static bool CountChanges(const Planned& car) {
    for (const ColourEdit& colour : car.change->colours)
      if (colour.kind != ColourChange::Kind::Changed) return true;
    return false;
  }
  // Whether a byte of a target car's block is to be written again.
  static bool BlockChanges(const Planned& car) {
    if (!car.change) return false;
    if (car.change->head_changed()) return true;
    for (const ColourEdit& colour : car.change->colours)
      if (colour.old_colour->byte != colour.new_colour->byte || colour.old_colour->word != colour.new_colour->word)
        return true;
    return false;
  }

  // Which cars' blocks share a byte with another car's, or with the records
  // (which are all written again): those may not be written in place.
  std::vector<bool> Shared(std::int64_t records_end) const {
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> spans = {{kCarRecordsStart, records_end, -1}};
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      const Planned& car = cars_[i];
      const std::int64_t owner = car.target >= 0 ? car.target : car.reuse;
      if (owner < 0 || (car.target >= 0 && fresh_.count(i) > 0)) continue;
      const auto [start, end] = target_.Footprint(owner);
      spans.emplace_back(start, end, static_cast<std::int64_t>(i));
    }
    // Blocks mostly come in the cars' order already.
    if (!std::is_sorted(spans.begin(), spans.end())) std::sort(spans.begin(), spans.end());
    std::vector<bool> shared(cars_.size(), false);
    std::int64_t reach = 0, reacher = -1;
    for (const auto& [start, end, car] : spans) {
      if (start < reach) {
        if (car >= 0) shared[static_cast<std::size_t>(car)] = true;
        if (reacher >= 0) shared[static_cast<std::size_t>(reacher)] = true;
      }
      if (end > reach) reach = end, reacher = car;
    }
    return shared;
  }

  bool DecideBlocks(std::string& why) {
    const CarSet& set = target_.set();
    const std::int64_t records_end = kCarRecordsStart + kCarRecordSize * static_cast<std::int64_t>(cars_.size());
    const std::vector<bool> shared = Shared(records_end);
    // What is added goes after the target's bytes and the records, a zero
    // first in the place of the one that followed the target's bytes (a
    // name may end there, or start there and be empty).
    std::int64_t end = std::max<std::int64_t>(set.carinfo.file_size(), records_end);
    terminated_ = false;
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      const Planned& car = cars_[i];
      CarLayout& layout = layouts_[i];
      layout = {};
      if (car.target >= 0 && fresh_.count(i) == 0) {
        layout.block = target_.block(car.target);
        if (!BlockChanges(car)) continue;
        const auto target_car = TargetCar(target_, car);
        const Tail head = IntendedTail(car, &*target_car);
        const auto [start, footprint_end] = target_.Footprint(car.target);
        const std::int64_t n = target_.ListLength(car.target) / 2;
        const std::int64_t tail = (head.marked ? 1 : 0) + static_cast<std::int64_t>(head.name.size()) + 1;
        if (!shared[i] && start + 3 * n + 1 + tail <= footprint_end) {
          layout.write_block = true;
          continue;
        }
        fresh_.insert(i);
      }
      // A car added takes the block of the car removed that reads as it does.
      if (car.target < 0 && car.reuse >= 0 && fresh_.count(i) == 0) {
        layout.block = target_.block(car.reuse);
        continue;
      }
      if (end == set.carinfo.file_size()) {
        terminated_ = true;
        ++end;
      }
      layout.fresh = layout.write_block = true;
      layout.block = end;
      if (layout.block > kLargestOffset) {
        why = "the carinfo file would need a colour block at offset " + std::to_string(layout.block) +
              ", past the 65535 its offsets reach";
        return false;
      }
      const auto target_car = TargetCar(target_, car);
      const Car* read = target_car ? &*target_car : nullptr;
      const Tail head = IntendedTail(car, read);
      end += 3 * IntendedCount(car, read) + 2 + (head.marked ? 1 : 0) + static_cast<std::int64_t>(head.name.size());
    }
    carinfo_size_ = end;
    return true;
  }

  std::variant<Image, Outcome> WriteColorData() {
    const CarSet& set = target_.set();
    const ByteReader colordata = set.colordata.reader();
    const auto cars = static_cast<std::int64_t>(cars_.size());
    // No cars before and none after: the target's bytes as they are.
    if (cars == 0 && target_.count() == 0) {
      std::optional<Image> image = Zeroed(set.colordata.file_size(), set.colordata.file_size());
      if (!image) return FileFailure(Failure::Allocation, {});
      ByteWriter(image->file_bytes()).Chars(0, *colordata.Chars(0, set.colordata.file_size()));
      return std::move(*image);
    }
    // The byte the target keeps between its table and its first list.
    const std::int64_t gap =
        target_.count() > 0 ? target_.ListBounds(0).first - (kCarListStart + 2 * target_.count()) : 0;
    std::vector<std::int64_t> starts(cars_.size());
    std::int64_t at = kCarListStart + 2 * cars + gap;
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      if (at > kLargestListStart)
        return DoesNotFitFailure("the colordata file would start a car's colour list at offset " + std::to_string(at) +
                                 ", past the 32767 its offsets reach");
      starts[i] = at;
      if (FreshList(i)) {
        const auto target_car = TargetCar(target_, cars_[i]);
        at += 2 * IntendedCount(cars_[i], target_car ? &*target_car : nullptr);
      } else {
        at += target_.ListLength(cars_[i].target);
      }
    }
    // No cars: a first entry of 8, which counts none.
    if (cars == 0) at = kCarListStart + 2;
    std::optional<Image> image = Zeroed(at);
    if (!image) return FileFailure(Failure::Allocation, {});
    ByteWriter out(image->file_bytes());
    out.Chars(0, *colordata.Chars(0, kCarListStart));
    if (cars == 0) out.U16le(kCarListStart, static_cast<std::uint16_t>(kCarListStart));
    if (gap > 0 && cars > 0)
      out.Chars(kCarListStart + 2 * cars, *colordata.Chars(kCarListStart + 2 * target_.count(), gap));
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      const Planned& car = cars_[i];
      out.U16le(kCarListStart + 2 * static_cast<std::int64_t>(i), static_cast<std::uint16_t>(starts[i]));
      if (FreshList(i)) {
        const auto target_car = TargetCar(target_, car);
        ForEachIntended(target_, names_, car, target_car ? &*target_car : nullptr,
                        [&](std::int64_t j, const Intended& colour) { out.U16le(starts[i] + 2 * j, colour.index); });
        continue;
      }
      const auto [start, end] = target_.ListBounds(car.target);
      out.Chars(starts[i], *colordata.Chars(start, end - start));
      // The names a change gives, in place.
      if (!car.change) continue;
      for (const ColourEdit& colour : car.change->colours)
        if (colour.old_colour->name != colour.new_colour->name)
          out.U16le(starts[i] + 2 * colour.index, names_.IndexOf(colour.new_colour->name));
    }
    return std::move(*image);
  }

  std::optional<Image> WriteCarInfo() {
    const CarSet& set = target_.set();
    const ByteReader carinfo = set.carinfo.reader();
    std::optional<Image> image = Zeroed(carinfo_size_, set.carinfo.file_size());
    if (!image) return image;
    ByteWriter out(image->file_bytes());
    out.Chars(0, *carinfo.Chars(0, set.carinfo.file_size()));
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      const Planned& car = cars_[i];
      const CarLayout& layout = layouts_[i];
      const std::int64_t record = kCarRecordsStart + kCarRecordSize * static_cast<std::int64_t>(i);
      const std::uint32_t identifier = car.target >= 0 ? target_.identifier(car.target) : car.change->identifier;
      // Bytes 6 and 7 of a record stay where they are, as the format leaves
      // them (zeros past the target's end).
      out.U16le(record, static_cast<std::uint16_t>(identifier));
      out.U16le(record + 2, static_cast<std::uint16_t>(identifier >> 16));
      out.U16le(record + 4, static_cast<std::uint16_t>(layout.block));
      if (!layout.write_block) continue;
      const auto target_car = TargetCar(target_, car);
      const Car* read = target_car ? &*target_car : nullptr;
      const Tail head = IntendedTail(car, read);
      const std::int64_t block = layout.block;
      if (layout.fresh) {
        const std::int64_t n = IntendedCount(car, read);
        ForEachIntended(target_, names_, car, read, [&](std::int64_t j, const Intended& colour) {
          out.U16le(block + 2 * j, colour.word);
          out.U8(block + 2 * n + j, colour.byte);
        });
        // The byte after the colours, kept from a target's car of an even list.
        const bool kept = car.target >= 0 && target_.ListLength(car.target) % 2 == 0;
        const std::int64_t old_n = car.target >= 0 ? target_.ListLength(car.target) / 2 : 0;
        out.U8(block + 3 * n, kept ? *carinfo.U8(target_.block(car.target) + 3 * old_n) : 0);
        WriteTail(out, block + 3 * n + 1, head);
        continue;
      }
      // In place: the colours' words and bytes a change gives, then the
      // marker and the name.
      const std::int64_t n = target_.ListLength(car.target) / 2;
      for (const ColourEdit& colour : car.change->colours) {
        out.U16le(block + 2 * colour.index, colour.new_colour->word);
        out.U8(block + 2 * n + colour.index, colour.new_colour->byte);
      }
      if (car.change->head_changed()) WriteTail(out, block + 3 * n + 1, head);
    }
    if (terminated_) out.U8(set.carinfo.file_size(), 0);
    return image;
  }

  static void WriteTail(ByteWriter& out, std::int64_t at, const Tail& head) {
    if (head.marked) out.U8(at++, kMarker);
    out.Chars(at, head.name);
    out.U8(at + static_cast<std::int64_t>(head.name.size()), 0);
  }

  const Target& target_;
  const NameTable& names_;
  const std::vector<Planned>& cars_;
  ImageAllocator allocator_;
  std::vector<CarLayout> layouts_;
  std::set<std::size_t> fresh_;
  std::int64_t carinfo_size_ = 0;
  bool terminated_ = false;
};

// Whether `car` of the new set holds, run for run, the colours of the
// target's car `was` (none for a car added) with the change's colours over
// them and its added ones after, each name at the index the new set gives
// it: the target's entries keep theirs, and the names added are where they
// were put.
bool ColoursAsIntended(const Target& target, const NameTable& names, const CarWalk& walk, const Planned& planned,
                       const Car& car, const Car* was) {
  const ColourCounts counts = planned.change ? CountsOf(*planned.change) : ColourCounts{};
  const std::int64_t kept = was != nullptr ? was->colour_count() - static_cast<std::int64_t>(counts.removed.size()) : 0;
  std::size_t next_change = 0;
  ColourRun run, intended;
  for (std::int64_t first = 0; first < kept; first += static_cast<std::int64_t>(ColourRun::kMost)) {
    walk.ReadColourRun(car, first, run);
    target.walk().ReadColourRun(*was, first, intended);
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(intended.count), kept - first));
    for (; next_change < counts.changed.size() &&
           counts.changed[next_change]->index < first + static_cast<std::int64_t>(n);
         ++next_change) {
      const ColourValue& now = *counts.changed[next_change]->new_colour;
      const auto k = static_cast<std::size_t>(counts.changed[next_change]->index - first);
      if (now.name != target.walk().ColourName(intended.names[k])) intended.names[k] = names.IndexOf(now.name);
      intended.bytes[k] = now.byte;
      intended.words[k] = now.word;
    }
    const auto end = static_cast<std::ptrdiff_t>(n);
    if (run.count < n || !std::equal(run.bytes.begin(), run.bytes.begin() + end, intended.bytes.begin()) ||
        !std::equal(run.words.begin(), run.words.begin() + end, intended.words.begin()) ||
        !std::equal(run.names.begin(), run.names.begin() + end, intended.names.begin()))
      return false;
  }
  std::int64_t loaded = -1;
  for (const ColourEdit* colour : counts.added) {
    if (loaded < 0 || colour->index >= loaded + static_cast<std::int64_t>(run.count)) {
      walk.ReadColourRun(car, colour->index, run);
      loaded = colour->index;
    }
    const auto k = static_cast<std::size_t>(colour->index - loaded);
    const ColourValue& now = *colour->new_colour;
    if (k >= run.count || run.bytes[k] != now.byte || run.words[k] != now.word ||
        run.names[k] != names.IndexOf(now.name))
      return false;
  }
  return true;
}

// Whether the new set reads as it is to: every colour name its cars carry
// the text it is to have, every car the identifier, marker, name and colours
// it is to have. The cars that do not, from 0; none at all when it does not
// even count its cars, or name its colours, as it is to.
std::optional<std::vector<std::size_t>> Misread(const Target& target, const NameTable& names,
                                                const std::vector<Planned>& cars, const std::vector<Image>& files) {
  const CarSet set{files[0].view(), files[1].view(), files[2].view()};
  const CarWalk walk(set);
  std::vector<std::size_t> misread;
  const auto count = walk.CarCount();
  const auto cars_count = static_cast<std::int64_t>(cars.size());
  if (!std::holds_alternative<std::int64_t>(count) ||
      std::max<std::int64_t>(std::get<std::int64_t>(count), 0) != cars_count)
    return std::nullopt;
  // The cars carry the target's indices and those the names were given, as
  // the colours are checked below: each of those read once here.
  const auto reads_as = [&](std::uint16_t index, std::string_view text) {
    const auto name = walk.LookUpName(index);
    const auto* found = std::get_if<std::string_view>(&name);
    return found != nullptr && *found == text;
  };
  for (std::size_t index = 0; index < std::size_t{1} << 16; ++index) {
    const auto k = static_cast<std::uint16_t>(index);
    if (target.NameUsed(k) && !reads_as(k, target.walk().ColourName(k))) return std::nullopt;
  }
  if (!names.All([&](const std::string& name, std::uint16_t index) { return reads_as(index, name); }))
    return std::nullopt;
  for (std::int64_t i = 0; i < cars_count; ++i) {
    const auto read = walk.ReadCar(i, cars_count);
    const Planned& planned = cars[static_cast<std::size_t>(i)];
    const auto* car = std::get_if<Car>(&read);
    const auto target_car = TargetCar(target, planned);
    const Car* was = target_car ? &*target_car : nullptr;
    bool same = car != nullptr;
    if (same) {
      const Tail head = IntendedTail(planned, was);
      const std::uint32_t identifier = was != nullptr ? target.identifier(planned.target) : planned.change->identifier;
      same = car->identifier() == identifier && car->marked == head.marked && car->name == head.name &&
             car->colour_count() == IntendedCount(planned, was);
    }
    if (same) same = ColoursAsIntended(target, names, walk, planned, *car, was);
    if (!same) misread.push_back(static_cast<std::size_t>(i));
  }
  return misread;
}

// ---- The changes in order ------------------------------------------------------------

// The new set's order: the target's cars, those removed taken out, those
// added and those the comparison places put right after the car before them.
class Order {
 public:
  explicit Order(std::int64_t target_cars) : nodes_(static_cast<std::size_t>(target_cars)) {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      nodes_[i] = {static_cast<std::int64_t>(i) - 1, static_cast<std::int64_t>(i) + 1, true};
    }
    if (!nodes_.empty()) nodes_.back().next = -1;
    head_ = nodes_.empty() ? -1 : 0;
  }

  std::int64_t Add() {
    nodes_.push_back({-1, -1, false});
    return static_cast<std::int64_t>(nodes_.size()) - 1;
  }
  bool Present(std::int64_t node) const { return nodes_[static_cast<std::size_t>(node)].present; }
  std::int64_t Before(std::int64_t node) const { return nodes_[static_cast<std::size_t>(node)].prev; }

  void Remove(std::int64_t node) {
    Node& it = nodes_[static_cast<std::size_t>(node)];
    if (!it.present) return;
    if (it.prev >= 0) nodes_[static_cast<std::size_t>(it.prev)].next = it.next;
    if (it.next >= 0) nodes_[static_cast<std::size_t>(it.next)].prev = it.prev;
    if (head_ == node) head_ = it.next;
    it = {-1, -1, false};
  }

  // Puts `node` right after `after`, or first for -1.
  void PlaceAfter(std::int64_t node, std::int64_t after) {
    Remove(node);
    Node& it = nodes_[static_cast<std::size_t>(node)];
    it.present = true;
    it.prev = after;
    it.next = after >= 0 ? nodes_[static_cast<std::size_t>(after)].next : head_;
    if (it.next >= 0) nodes_[static_cast<std::size_t>(it.next)].prev = node;
    if (after >= 0)
      nodes_[static_cast<std::size_t>(after)].next = node;
    else
      head_ = node;
  }

  std::vector<std::int64_t> InOrder() const {
    std::vector<std::int64_t> order;
    for (std::int64_t node = head_; node >= 0; node = nodes_[static_cast<std::size_t>(node)].next)
      order.push_back(node);
    return order;
  }

 private:
  struct Node {
    std::int64_t prev, next;
    bool present;
  };
  std::vector<Node> nodes_;
  std::int64_t head_ = -1;
};

}  // namespace

std::variant<PatchedSet, Outcome> PatchSet(const CarSet& target_set, const Comparison& comparison,
                                           ImageAllocator allocator) {
  Target target(target_set);
  if (auto inconsistency = target.Read()) return SetFailure(*inconsistency);

  PatchedSet patched;
  std::vector<std::optional<std::int64_t>> found(comparison.cars.size());
  // What each change finds in the target.
  for (std::size_t c = 0; c < comparison.cars.size(); ++c) {
    const CarEdit& change = comparison.cars[c];
    found[c] = target.Find(change.identifier, change.occurrence);
    ChangeOutcome outcome;
    switch (change.kind) {
      case CarChange::Kind::Added:
        if (found[c]) {
          const auto differs = FirstDifference(target, target.car(*found[c]), *change.new_car, change.colours, false);
          outcome = differs
                        ? ChangeOutcome{Status::Rejected, "a car of its identifier is here already, and " + *differs}
                        : ChangeOutcome{Status::AlreadyApplied, {}};
        }
        break;
      case CarChange::Kind::Removed:
        if (!found[c]) {
          outcome.status = Status::AlreadyApplied;
        } else if (const auto differs =
                       FirstDifference(target, target.car(*found[c]), *change.old_car, change.colours, true)) {
          outcome = {Status::Rejected, *differs};
        }
        break;
      case CarChange::Kind::Moved:
        outcome = found[c] ? ChangeOutcome{Status::AlreadyApplied, {}}
                           : ChangeOutcome{Status::Rejected, "it is not in this set"};
        break;
      case CarChange::Kind::Changed:
        outcome = found[c] ? CheckChanged(target, change, *found[c])
                           : ChangeOutcome{Status::Rejected, "it is not in this set"};
        break;
    }
    patched.outcomes.push_back(std::move(outcome));
  }

  // The order of the new set.
  Order order(target.count());
  std::map<std::pair<std::uint32_t, std::int64_t>, std::int64_t> added_nodes;
  std::vector<const CarEdit*> node_change(static_cast<std::size_t>(target.count()), nullptr);
  for (std::size_t c = 0; c < comparison.cars.size(); ++c) {
    const CarEdit& change = comparison.cars[c];
    if (change.kind == CarChange::Kind::Removed && patched.outcomes[c].status == Status::Applied)
      order.Remove(*found[c]);
  }
  const auto node_of = [&](const CarPlace& place) -> std::optional<std::int64_t> {
    if (const auto index = target.Find(place.identifier, place.occurrence); index && order.Present(*index))
      return index;
    const auto added = added_nodes.find({place.identifier, place.occurrence});
    if (added != added_nodes.end() && order.Present(added->second)) return added->second;
    return std::nullopt;
  };
  for (std::size_t c = 0; c < comparison.cars.size(); ++c) {
    const CarEdit& change = comparison.cars[c];
    ChangeOutcome& outcome = patched.outcomes[c];
    if (outcome.status == Status::Rejected) continue;
    const bool added = change.kind == CarChange::Kind::Added && outcome.status == Status::Applied;
    const bool placed = added || (change.moved && change.kind != CarChange::Kind::Removed);
    if (change.kind == CarChange::Kind::Changed && outcome.status == Status::Applied)
      node_change[static_cast<std::size_t>(*found[c])] = &change;
    if (!placed) continue;
    std::int64_t after = -1;
    if (change.after) {
      const auto anchor = node_of(*change.after);
      if (!anchor) {
        outcome = {Status::Rejected, "the car it comes after, " + PlaceText(*change.after) + ", is not in this set"};
        if (change.kind == CarChange::Kind::Changed) node_change[static_cast<std::size_t>(*found[c])] = nullptr;
        continue;
      }
      after = *anchor;
    }
    std::int64_t node;
    if (added) {
      node = order.Add();
      added_nodes[{change.identifier, change.occurrence}] = node;
      node_change.push_back(&change);
    } else {
      node = *found[c];
    }
    if (order.Present(node) && order.Before(node) == after) continue;
    order.PlaceAfter(node, after);
    if (outcome.status == Status::AlreadyApplied) outcome.status = Status::Applied;
  }
  std::vector<Planned> cars;
  for (const std::int64_t node : order.InOrder())
    cars.push_back({node < target.count() ? node : -1, node_change[static_cast<std::size_t>(node)]});

  // A car added takes the block of a car removed that reads as it is to, as
  // when a release gives a car another identifier: its bytes stay where they
  // are, which offsets of 16 bits may not reach at the end of the file.
  std::multimap<std::string_view, std::int64_t> removed;
  for (std::size_t c = 0; c < comparison.cars.size(); ++c)
    if (comparison.cars[c].kind == CarChange::Kind::Removed && patched.outcomes[c].status == Status::Applied)
      removed.emplace(comparison.cars[c].old_car->name, *found[c]);
  for (Planned& car : cars) {
    if (car.target >= 0) continue;
    const auto [first, last] = removed.equal_range(car.change->new_car->name);
    for (auto candidate = first; candidate != last; ++candidate) {
      if (FirstDifference(target, target.car(candidate->second), *car.change->new_car, car.change->colours, false))
        continue;
      car.reuse = candidate->second;
      removed.erase(candidate);
      break;
    }
  }

  // The names the changes bring, then the bytes, read back until every car
  // reads as it is to.
  NameTable names;
  for (const Planned& car : cars) {
    if (!car.change) continue;
    for (const ColourEdit& colour : car.change->colours)
      if (colour.new_colour) names.Need(colour.new_colour->name);
  }
  std::string why;
  if (!names.Place(target, why)) return DoesNotFitFailure(why);
  Layout layout(target, names, cars, allocator);
  for (std::size_t attempt = 0; attempt <= cars.size(); ++attempt) {
    auto written = layout.Write();
    if (auto* failed = std::get_if<Outcome>(&written)) return std::move(*failed);
    std::vector<Image>& files = std::get<std::vector<Image>>(written);
    const auto misread = Misread(target, names, cars, files);
    if (!misread) return DoesNotFitFailure("its cars or its colour names cannot be laid out as they are to be");
    if (misread->empty()) {
      patched.files = std::move(files);
      return patched;
    }
    for (const std::size_t car : *misread) {
      if (layout.of(car).fresh) return DoesNotFitFailure("car " + std::to_string(car + 1) + " cannot be laid out");
      layout.MakeFresh(car);
    }
  }
  return DoesNotFitFailure("its cars cannot be laid out");
}

std::string ChangeLine(const CarEdit& change, const ChangeOutcome& outcome) {
  const CarValue& car = change.old_car ? *change.old_car : *change.new_car;
  std::string line = CarLabel(change.identifier, car.name) + ": ";
  switch (outcome.status) {
    case Status::Rejected: return line + outcome.why;
    case Status::AlreadyApplied: return line + "already applied";
    case Status::Applied: break;
  }
  line += ChangeName(change.kind);
  if ((change.kind == CarChange::Kind::Added || change.moved) && change.kind != CarChange::Kind::Removed)
    line += change.after ? ", after " + PlaceText(*change.after) : ", first";
  return line;
}

}  // namespace carcolor
