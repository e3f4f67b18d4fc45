// A set given as its folder, or as files dropped together: which file is
// which, by their first bytes. The colordata and carinfo files are found by
// their signatures; the colortext file is the one other file, or where there
// are more, the one named *.cclatain.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace carcolor {

// As many first bytes of a file as the longest signature has.
inline constexpr std::size_t kHeadSize = 7;

// A file as the rule sees it: its name and its first bytes (fewer where it
// is shorter, none where it could not be read).
struct FileHead {
  std::string_view name;
  std::span<const std::uint8_t> head;
};

// Why the files are not one set, and what they hold: the indexes of the
// files of each kind, in kSetKinds' order (for colortext, every file
// without a signature).
struct NotASet {
  std::array<std::vector<std::size_t>, 3> found;
  bool dropped = false;  // files dropped, of which a kind may be missing
};

// Whether a folder's file counts at all: hidden ones (a name that starts
// with a dot) and the window's colors.txt do not.
bool CountsInFolder(std::string_view name);

// A name that ends in .cclatain, in any case.
bool NamedAsColortext(std::string_view name);

// The set among a folder's files, of those that count: an index into
// `files` for each kind, in kSetKinds' order.
std::variant<std::array<std::size_t, 3>, NotASet> PickSetInFolder(std::span<const FileHead> files);

// Files dropped together placed by the same rule, each kind at most once
// and any kind missing: every file has its place, or none has.
std::variant<std::array<std::optional<std::size_t>, 3>, NotASet> PlaceDroppedFiles(std::span<const FileHead> files);

}  // namespace carcolor
