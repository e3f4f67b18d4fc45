// A comparison's changes carried onto a set, as patch carries a diff: each
// change applied, found applied already, or rejected with the reason, and
// the bytes of the set the applied ones make.
//
// A change applies when the set holds what the comparison's "old" says of
// everything the change replaces: the marker and the name where they
// changed, every field of each colour position that changed, for colours
// added a list as long as the old one, for colours removed a list that ends
// with them; for a car removed, the whole car. Cars are found by identifier
// and occurrence; a car added, or one outside the order the sets keep, goes
// right after the car the comparison names before it.
//
// The set keeps every byte no applied change needs, at its offset: a change
// of the same length (an identifier, a colour's word or byte, a colour name
// the set already holds) is made in place; what no longer fits in its place
// goes to the end of its file, the offsets that name it following. Whatever
// is written, every car of the new set is read back and must show what it
// is to show; one that does not is written anew at the end.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/car_files.h"
#include "core/comparison.h"
#include "core/image.h"
#include "core/outcome.h"

namespace carcolor {

struct ChangeOutcome {
  enum class Status { Applied, AlreadyApplied, Rejected };
  Status status = Status::Applied;
  std::string why;  // of a change rejected: what the set holds against what it expects
};

struct PatchedSet {
  std::vector<Image> files;             // colortext, colordata, carinfo
  std::vector<ChangeOutcome> outcomes;  // one per change, in the comparison's order
};

// Carries `comparison` onto `target`: the new set, its files' images made
// by `allocator`, and what became of each change; or why no set can be
// made: `target` is inconsistent, the set would not fit the files' offsets,
// or there is no memory for it.
std::variant<PatchedSet, Outcome> PatchSet(const CarSet& target, const Comparison& comparison,
                                           ImageAllocator allocator = HeapBlock);

// A line for a person of what became of a change: "0002 0010 Coupe: colour 2
// is Red (R:248 G:000 B:000) here, the change expects Blue (R:000 G:000
// B:248)", "... : already applied", or for an applied one, what was done.
std::string ChangeLine(const CarEdit& change, const ChangeOutcome& outcome);

}  // namespace carcolor
