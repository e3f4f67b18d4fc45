/*
 * Tells which file is which from names and first bytes the caller has already read, and answers
 * with indexes into the caller's own list. Both pickers start from the same sorting by signature.
 * A folder must then yield exactly one file of each kind, while dropped files may lack a kind but
 * not double one. On failure the sorted lists go back, so the caller can say what was found.
 */
#include "core/set_folder.h"

#include <algorithm>

#include "core/car_files.h"

namespace carcolor {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The files of each kind: by signature, the rest colortext.
NotASet Sorted(std::span<const FileHead> files, bool dropped) {
  NotASet sorted;
  sorted.dropped = dropped;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A skipped file still uses up its index, so those stored fit `files` unfiltered.
    if (!dropped && !CountsInFolder(files[i].name)) continue;
    std::size_t kind = 0;
    for (std::size_t k = 1; k < kSetKinds.size(); ++k)
      if (HasSignature(kSetKinds[k], files[i].head)) kind = k;
    sorted.found[kind].push_back(i);
  }
  return sorted;
}

}  // namespace

bool CountsInFolder(std::string_view name) {
  return !name.starts_with('.') && !EqualsIgnoringCase(name, "colors.txt");
}

bool NamedAsColortext(std::string_view name) {
  constexpr std::string_view kExtension = ".cclatain";
  // Strictly longer, so a bare ".cclatain" does not count.
  return name.size() > kExtension.size() &&
         EqualsIgnoringCase(name.substr(name.size() - kExtension.size()), kExtension);
}

std::variant<std::array<std::size_t, 3>, NotASet> PickSetInFolder(std::span<const FileHead> files) {
  NotASet sorted = Sorted(files, false);
  std::vector<std::size_t> colortext = sorted.found[0];
  // Names decide only between several: a lone file without a signature is taken whatever its name.
  // Narrowing a copy keeps all candidates in `sorted` for the failure result.
  if (colortext.size() > 1) std::erase_if(colortext, [&](std::size_t i) { return !NamedAsColortext(files[i].name); });
  if (colortext.size() != 1 || sorted.found[1].size() != 1 || sorted.found[2].size() != 1) return sorted;
  return std::array{colortext[0], sorted.found[1][0], sorted.found[2][0]};
}

std::variant<std::array<std::optional<std::size_t>, 3>, NotASet> PlaceDroppedFiles(std::span<const FileHead> files) {
  NotASet sorted = Sorted(files, true);
  std::array<std::optional<std::size_t>, 3> places;
  for (std::size_t k = 0; k < places.size(); ++k) {
    // No name breaks a tie here: a.cclatain dropped with notes.txt, neither with a signature,
    // fails, as one would be left without a place.
    if (sorted.found[k].size() > 1) return sorted;
    if (!sorted.found[k].empty()) places[k] = sorted.found[k][0];
  }
  return places;
}

}  // namespace carcolor
