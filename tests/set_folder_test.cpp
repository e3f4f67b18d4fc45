// Which files of a folder, or of files dropped together, are a set's, and
// what is said when they are not one set.
#include "core/set_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/outcome.h"

namespace carcolor {
namespace {

// A file as the picking code sees it, just a name and its first bytes; nothing is read from disk.
struct File {
  std::string name;
  std::string head;  // its first bytes
};

// The length is given because the bytes contain zeros: without it the string would stop at the
// first one and keep only "\x06". Having neither signature is what makes this file a colortext.
const File kText{"set.cclatain", std::string("\x06\x00\x0a\x00Red", 7)};
const File kData{"set.carcolor", std::string("CCOL00\0", 7)};
const File kInfo{"set.carinfo", std::string("CAR\0\0\0\0", 7)};

// The spans point into the strings of `files`, so `files` has to outlive the result. The order is
// kept, which lets the indices that come back be used on `files` directly.
std::vector<FileHead> Heads(const std::vector<File>& files) {
  std::vector<FileHead> heads;
  for (const File& file : files)
    heads.push_back({file.name, std::span(reinterpret_cast<const std::uint8_t*>(file.head.data()), file.head.size())});
  return heads;
}

// In the same order as Heads, so that an index held in a NotASet finds the right name for the
// message.
std::vector<std::string> Names(const std::vector<File>& files) {
  std::vector<std::string> names;
  for (const File& file : files) names.push_back(file.name);
  return names;
}

// The names picked, colortext first, or the message.
std::string Picked(const std::vector<File>& files) {
  // The result is either a NotASet, turned into its message, or three indices. Each name is
  // followed by a space, the last included, which is why the expected strings end in one.
  const auto picked = PickSetInFolder(Heads(files));
  if (const auto* not_a_set = std::get_if<NotASet>(&picked))
    return NotASetFailure("dir", *not_a_set, Names(files)).message;
  std::string names;
  for (const std::size_t index : std::get<std::array<std::size_t, 3>>(picked)) names += files[index].name + " ";
  return names;
}

std::string Placed(const std::vector<File>& files) {
  // Unlike a folder, dropped files may leave a place empty, shown here as "-". With no folder to
  // name, the message opens with "Not one set:" instead of the folder and "not a set:".
  const auto placed = PlaceDroppedFiles(Heads(files));
  if (const auto* not_a_set = std::get_if<NotASet>(&placed))
    return NotASetFailure(std::nullopt, *not_a_set, Names(files)).message;
  std::string names;
  for (const auto& index : std::get<std::array<std::optional<std::size_t>, 3>>(placed))
    names += (index ? files[*index].name : "-") + " ";
  return names;
}

// Hidden files and colors.txt, in capitals or not, are left out before anything is counted. A
// single file without a signature is the colortext whatever its name; only when there are several
// does *.cclatain decide, and then exactly one must have it. "CCOL0" is a byte short of CCOL00, so
// that file counts as having no signature, and so does an empty head. Two files with the same
// signature are refused, as no name settles those.
TEST(SetFolder, FindsEachFileByItsFirstBytes) {
  const File readme{"README", "Notes"};
  const struct {
    const char* why;
    std::vector<File> files;
    std::string picked;
  } rows[] = {
      {"the three", {kText, kData, kInfo}, "set.cclatain set.carcolor set.carinfo "},
      {"in another order, named otherwise", {{"b", kInfo.head}, {"c", kText.head}, {"a", kData.head}}, "c a b "},
      {"the window's report beside them",
       {kText, {"colors.txt", "0002"}, kData, kInfo},
       "set.cclatain set.carcolor set.carinfo "},
      {"colors.txt in capitals", {{"COLORS.TXT", ""}, kText, kData, kInfo}, "set.cclatain set.carcolor set.carinfo "},
      {"hidden files",
       {{".set.carinfo", kInfo.head}, {".notes", ""}, kText, kData, kInfo},
       "set.cclatain set.carcolor set.carinfo "},
      {"two without a signature, one named *.cclatain",
       {readme, kText, kData, kInfo},
       "set.cclatain set.carcolor set.carinfo "},
      {"named *.CCLATAIN",
       {readme, {"SET.CCLATAIN", kText.head}, kData, kInfo},
       "SET.CCLATAIN set.carcolor set.carinfo "},
      {"a signature cut short is none", {{"short", "CCOL0"}, kData, kInfo}, "short set.carcolor set.carinfo "},
      {"a file that could not be read is the colortext",
       {{"locked", ""}, kData, kInfo},
       "locked set.carcolor set.carinfo "},
      {"two without a signature, none named *.cclatain",
       {readme, {"other", "x"}, kData, kInfo},
       "dir - not a set: 2 files without a signature, none named *.cclatain. Found: colordata set.carcolor; carinfo "
       "set.carinfo; without a signature README, other."},
      {"two named *.cclatain",
       {kText, {"old.cclatain", ""}, kData, kInfo},
       "dir - not a set: 2 files without a signature, 2 named *.cclatain. Found: colordata set.carcolor; carinfo "
       "set.carinfo; without a signature set.cclatain, old.cclatain."},
      {"no carinfo",
       {kText, kData},
       "dir - not a set: no carinfo file (none begins with CAR). Found: colordata set.carcolor; without a signature "
       "set.cclatain."},
      {"two carinfo",
       {kText, kData, kInfo, {"old.carinfo", kInfo.head}},
       "dir - not a set: 2 carinfo files. Found: colordata set.carcolor; carinfo set.carinfo, old.carinfo; without a "
       "signature set.cclatain."},
      {"only signatures",
       {kData, kInfo},
       "dir - not a set: no colortext file (a file without a signature). Found: colordata set.carcolor; carinfo "
       "set.carinfo."},
      {"nothing that counts",
       {{"colors.txt", ""}, {".hidden", kData.head}},
       "dir - not a set: no colortext file (a file without a signature), no colordata file (none begins with "
       "CCOL00), no carinfo file (none begins with CAR). Found: nothing."},
  };
  // A row that fails does not stop the loop, so one run reports each wrong row by its `why`.
  for (const auto& row : rows) EXPECT_EQ(Picked(row.files), row.picked) << row.why;
}

// Nothing is left out or settled by name here: colors.txt takes the colortext place, and
// set.cclatain beside notes is refused, where a folder would have chosen by the ending. A missing
// file is no error, but two for one place refuse the whole drop, even the files that would have
// fitted.
TEST(SetFolder, DroppedFilesEachTakeTheirPlaceOrNoneDoes) {
  const struct {
    const char* why;
    std::vector<File> files;
    std::string placed;
  } rows[] = {
      {"the three", {kText, kData, kInfo}, "set.cclatain set.carcolor set.carinfo "},
      {"the three the other way round", {kInfo, kData, kText}, "set.cclatain set.carcolor set.carinfo "},
      {"two", {kInfo, kData}, "- set.carcolor set.carinfo "},
      {"one without a signature, whatever its name", {{"colors.txt", "x"}}, "colors.txt - - "},
      {"two without a signature",
       {kText, {"notes", "x"}},
       "Not one set: 2 files without a signature. Found: without a signature set.cclatain, notes."},
      {"two carinfo",
       {kInfo, {"old.carinfo", kInfo.head}},
       "Not one set: 2 carinfo files. Found: carinfo set.carinfo, old.carinfo."},
      {"four",
       {kText, kData, kInfo, {"more.carcolor", kData.head}},
       "Not one set: 2 colordata files. Found: colordata set.carcolor, more.carcolor; carinfo set.carinfo; without a "
       "signature set.cclatain."},
  };
  for (const auto& row : rows) EXPECT_EQ(Placed(row.files), row.placed) << row.why;
}

}  // namespace
}  // namespace carcolor
