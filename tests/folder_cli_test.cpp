// Each tool given a set as its folder, as a process: a table of folders and
// what each tool makes of them, the forms it refuses, and the run's own
// files in the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "process.h"
#include "set_builder.h"
#include "test_files.h"
#include "tool.h"

namespace carcolor {
namespace {

using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

using testing::kPatch;

// Both sets hold the same two cars. NewSet renames the Coupe, turns its first word from 0x001F
// into 0x001E and drops its second colour, and leaves the Van alone, so a diff of the two finds
// changes and exits with 1.
testing::TestSet OldSet() {
  return testing::BuildSet({"Red", "Blue"}, {{0x00020010, {{0, 0x001F, 5}, {1, 0x7C00, 0x1A}}, true, "Coupe"},
                                             {0x00020011, {{1, 0xC101, 0}}, false, "Van"}});
}
testing::TestSet NewSet() {
  return testing::BuildSet({"Red", "Blue"}, {{0x00020010, {{0, 0x001E, 5}}, true, "Coupe GT"},
                                             {0x00020011, {{1, 0xC101, 0}}, false, "Van"}});
}

// The set's files in `folder`, named `stem` and the kinds' extensions.
std::vector<std::string> WriteSetIn(const std::string& folder, const testing::TestSet& set,
                                    const std::string& stem = "set") {
  std::filesystem::create_directories(testing::FsPath(folder));
  // Colortext, colordata, carinfo: the order in which the tools are given the three files. Callers
  // rely on it when they pass the list on and when they pick files[0] for the colortext.
  const std::vector<std::string> paths = {folder + "/" + stem + ".cclatain", folder + "/" + stem + ".carcolor",
                                          folder + "/" + stem + ".carinfo"};
  WriteFile(paths[0], set.colortext);
  WriteFile(paths[1], set.colordata);
  WriteFile(paths[2], set.carinfo);
  return paths;
}

// Works on a copy of the command, so calls can nest: With(files, new_files) makes the six inputs
// of a diff, the old three before the new three.
std::vector<std::string> With(std::vector<std::string> command, const std::vector<std::string>& more) {
  command.insert(command.end(), more.begin(), more.end());
  return command;
}

// The old set in a folder with more beside it, or less; and what the folder
// is said to be when it holds no set.
struct Row {
  const char* why;
  // Called once the set is written and the expected report and changes are made from it, so it may
  // rename or remove files of the set.
  std::function<void(const std::string& folder)> change;
  std::string refused;  // after "FOLDER - not a set: "; empty where the set is found
};

const Row kRows[] = {
    {"the three files", [](const std::string&) {}, ""},
    {"a colors.txt beside them", [](const std::string& f) { WriteFile(f + "/colors.txt", std::string("x")); }, ""},
    {"another file, and the colortext named *.cclatain",
     [](const std::string& f) { WriteFile(f + "/README", std::string("Notes")); }, ""},
    {"hidden files",
     [](const std::string& f) {
       // A second carinfo file under a hidden name. The last row makes the same copy as
       // old.carinfo and is refused, so this row passes only if names that begin with a dot are
       // skipped.
       WriteFile(f + "/.old.carinfo", ReadFile(f + "/set.carinfo"));
       WriteFile(f + "/.notes", std::string("x"));
     },
     ""},
    {"two files that could be the colortext",
     [](const std::string& f) {
       // Without its extension the colortext is one of two files without a signature, and nothing
       // tells it from README. In the README row above, the *.cclatain name settles it.
       std::filesystem::rename(testing::FsPath(f + "/set.cclatain"), testing::FsPath(f + "/names"));
       WriteFile(f + "/README", std::string("Notes"));
     },
     "2 files without a signature, none named *.cclatain. Found: colordata set.carcolor; carinfo set.carinfo; "
     "without a signature README, names."},
    {"the carinfo file missing",
     [](const std::string& f) { std::filesystem::remove(testing::FsPath(f + "/set.carinfo")); },
     "no carinfo file (none begins with CAR). Found: colordata set.carcolor; without a signature set.cclatain."},
    {"two carinfo files", [](const std::string& f) { WriteFile(f + "/old.carinfo", ReadFile(f + "/set.carinfo")); },
     "2 carinfo files. Found: colordata set.carcolor; carinfo old.carinfo, set.carinfo; without a signature "
     "set.cclatain."},
};

TEST(ToolsOnAFolder, EachToolFindsTheSetOrSaysWhatTheFolderHolds) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    const std::string folder = dir / "set";
    const auto files = WriteSetIn(folder, OldSet());
    const auto new_files = WriteSetIn(dir / "new", NewSet());
    const std::string changes = dir / "changes.json";
    // Exit code 1 means that the sets differ. The patch below reads changes.json, so the test
    // cannot go on without it.
    ASSERT_EQ(RunProcess(With({testing::kDiff, "-f", "json", "-o", changes}, With(files, new_files))).exit_code, 1);
    const std::string report = RunProcess(testing::Command({}, files)).out;
    // Only now, since the diff and the report above name the three files one by one and would not
    // find them all after a row has renamed or removed one.
    row.change(folder);

    const auto by_folder = RunProcess(testing::Command({}, {folder}));
    const auto with_itself = RunProcess({testing::kDiff, folder, folder});
    const auto against_new = RunProcess({testing::kDiff, folder, dir / "new"});
    const auto patched = RunProcess({kPatch, "-o", dir / "out", folder, changes});
    if (row.refused.empty()) {
      EXPECT_EQ(by_folder.exit_code, 0) << by_folder.err;
      EXPECT_EQ(by_folder.out, report);
      EXPECT_EQ(with_itself.exit_code, 0) << with_itself.err;
      EXPECT_EQ(against_new.exit_code, 1) << against_new.err;
      EXPECT_EQ(patched.exit_code, 0) << patched.err;
      // The patched folder must equal the new set: a diff that finds nothing exits with 0. It also
      // shows that what the patch wrote can itself be given as a folder.
      const auto compared = RunProcess({testing::kDiff, dir / "out", dir / "new"});
      EXPECT_EQ(compared.exit_code, 0) << compared.out << compared.err;
      continue;
    }
    const std::string said = folder + " - not a set: " + row.refused + "\n";
    EXPECT_EQ(by_folder.exit_code, 1);
    EXPECT_EQ(by_folder.err, said);
    EXPECT_EQ(by_folder.out, "");
    // The report refuses with 1, the diff and the patch with 2; for the diff, 1 already says that
    // the sets differ.
    for (const auto& refused : {with_itself, against_new, patched}) {
      EXPECT_EQ(refused.exit_code, 2);
      EXPECT_EQ(refused.err, said);
    }
    // A refused patch leaves no output folder behind.
    EXPECT_FALSE(std::filesystem::exists(testing::FsPath(dir / "out")));
  }
}

TEST(ToolsOnAFolder, FoldersAndFilesAreNotMixed) {
  TempDir dir;
  const auto files = WriteSetIn(dir / "set", OldSet());
  const std::string folder = dir / "set";
  const struct {
    std::vector<std::string> command;
    std::string problem;
  } rows[] = {
      {testing::Command({}, {files[0]}),
       "carcolor-report: '" + files[0] + "' is not a folder: give the set as its folder, or as its three files"},
      {{testing::kDiff, folder, files[0]},
       "carcolor-diff: '" + files[0] + "' is not a folder: give each set as its folder, or as its three files"},
      {With({testing::kDiff, folder}, files), "carcolor-diff: expected 6 input files or 2 folders, got 4"},
      {{kPatch, "-o", dir / "out", folder}, "carcolor-patch: expected 4 input files or a folder and CHANGES, got 1"},
      {{kPatch, "-o", dir / "out", files[0], files[1]},
       "carcolor-patch: '" + files[0] + "' is not a folder: give the set as its folder, or as its three files"},
  };
  for (const auto& row : rows) {
    const auto run = RunProcess(row.command);
    EXPECT_EQ(run.exit_code, 2) << row.problem;
    // Cuts at the first colon: "carcolor-diff: expected 6 input files or 2 folders, got 4" gives
    // carcolor-diff for the hint line.
    const std::string program = row.problem.substr(0, row.problem.find(':'));
    EXPECT_EQ(run.err, row.problem + "\nTry '" + program + " --help' for more information.\n");
  }
  // A path that does not exist is an open error with exit code 1, not a usage error with 2 and the
  // --help hint.
  const auto missing = RunProcess(testing::Command({}, {dir / "none"}));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, dir / "none" + " - File Open Error: No such file or directory\n");
}

// What a run writes or reads besides the set does not count in the folder,
// though it is there from the run before; the documents name the files found.
TEST(ToolsOnAFolder, TheRunsOwnFilesDoNotCount) {
  TempDir dir;
  const std::string old_folder = dir / "1.0", new_folder = dir / "2.0";
  WriteSetIn(old_folder, OldSet());
  // Another stem than the old folder's, so the names checked in the JSON below have to come from
  // the files found.
  WriteSetIn(new_folder, NewSet(), "release");
  // The first run leaves its output in the folders; the second starts with it there and must end
  // the same way, with the patch's output folder already in place too.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto report = RunProcess(testing::Command({"-o", old_folder + "/report.txt"}, {old_folder}));
    EXPECT_EQ(report.exit_code, 0) << report.err;
    const auto diff =
        RunProcess({testing::kDiff, "-f", "json", "-o", new_folder + "/changes.json", old_folder, new_folder});
    EXPECT_EQ(diff.exit_code, 1) << diff.err;
    // The patch's changes and its reject file in the set's folder.
    const auto patch = RunProcess(
        {kPatch, "-r", old_folder + "/changes.rej", "-o", dir / "out", old_folder, new_folder + "/changes.json"});
    EXPECT_EQ(patch.exit_code, 0) << patch.err;
  }
  const std::string json = ReadFile(new_folder + "/changes.json");
  EXPECT_NE(json.find("\"old\": {\"colortext\": \"" + old_folder + "/set.cclatain\", \"colordata\": \"" + old_folder +
                      "/set.carcolor\", \"carinfo\": \"" + old_folder + "/set.carinfo\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"colortext\": \"" + new_folder + "/release.cclatain\""), std::string::npos) << json;
}

}  // namespace
}  // namespace carcolor
