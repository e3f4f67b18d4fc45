// carcolor-patch, run as a process: its exit statuses and what it writes for
// each, its reject file, standard input, a dry run, its outputs never one of
// its inputs, and nothing half-written when a write fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "set_builder.h"
#include "test_files.h"
#include "tool.h"
#include "traced.h"

namespace carcolor {
namespace {

using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

using testing::kPatch;

// Puts the tool's own path before its arguments, which gives the whole command line that
// RunProcess or UnderStrace takes.
std::vector<std::string> Patch(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kPatch);
  return arguments;
}

// Returns the paths in the order the tools take them: colortext, colordata, carinfo. The file
// names are the same for every folder, and the patched set's files are expected under these names
// too.
std::vector<std::string> WriteNamedSet(const std::string& folder, const testing::TestSet& set) {
  std::filesystem::create_directories(testing::FsPath(folder));
  const std::vector<std::string> paths = {folder + "/set.cclatain", folder + "/set.carcolor", folder + "/set.carinfo"};
  WriteFile(paths[0], set.colortext);
  WriteFile(paths[1], set.colordata);
  WriteFile(paths[2], set.carinfo);
  return paths;
}

// The two flags are independent edits of one base set of a Coupe and a Van. `changed` makes the
// user's edits: the Coupe renamed, its second colour altered, an Estate added at the end. `later`
// makes the next release's edit, a Pickup. Neither touches what the other does, so changes taken
// from one apply to the other without a reject.
testing::TestSet Release(bool changed, bool later = false) {
  std::vector<testing::TestCar> cars = {{0x00020010, {{0, 0x001F, 5}, {1, 0x7C00, 0x1A}}, true, "Coupe"},
                                        {0x00020011, {{1, 0xC101, 0}}, false, "Van"}};
  if (changed) {
    cars[0].name = "Coupe GT";
    cars[0].colours[1] = {2, 0x0010, 0x1A};  // a new colour name
    cars.push_back({0x00020012, {{1, 0x7C00, 7}}, false, "Estate"});
  }
  // Goes in between the Coupe and the Van although its number is the highest, so the tests also
  // show that the file's order is kept and not sorted by number.
  if (later) cars.insert(cars.begin() + 1, {0x00020020, {}, false, "Pickup"});
  return testing::BuildSet({"Red", "Blue", "Dark Red"}, cars);
}

// The three files of a folder, and every other name in it.
std::vector<std::string> Listed(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that does not exist lists as empty, so a listing can be taken before the tool has
  // made the folder.
  if (!std::filesystem::exists(testing::FsPath(folder))) return names;
  for (const auto& entry : std::filesystem::directory_iterator(testing::FsPath(folder)))
    names.push_back(testing::Utf8(entry.path().filename()));
  // directory_iterator gives entries in no set order; sorted, they can be compared with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// The starting point of each test: release 1.0, the user's edited copy of it, release 2.0, and the
// comparison of the first two as JSON. `dir` has to stay the first member: the others are
// initialised from it in the order of declaration, and the folder has to outlive them.
struct Sets {
  TempDir dir;
  std::vector<std::string> old_set = WriteNamedSet(dir / "1.0", Release(false));
  std::vector<std::string> mine = WriteNamedSet(dir / "mine", Release(true));
  std::vector<std::string> next = WriteNamedSet(dir / "2.0", Release(false, true));
  std::string changes = dir / "mine.json";

  Sets() {
    std::vector<std::string> diff = {testing::kDiff, "-f", "json", "-o", changes};
    diff.insert(diff.end(), old_set.begin(), old_set.end());
    diff.insert(diff.end(), mine.begin(), mine.end());
    const auto made = RunProcess(diff);
    // 1 is the status expected of a comparison that finds differences, as these two sets have. A
    // constructor cannot use ASSERT_EQ, which returns from the function, so a failure here is
    // noted and the test goes on.
    EXPECT_EQ(made.exit_code, 1) << made.err;
  }
};

TEST(CarcolorPatch, ChangesMadeOnOneReleaseCarriedOntoTheNext) {
  Sets sets;
  const std::string out = sets.dir / "2.0-mine";
  // With -v the applied changes go to standard output; the run without it further down is expected
  // to leave that empty. The Estate is placed by the car before it, not by its index: third in the
  // user's copy, it comes fourth here, since the Pickup has moved the Van down by one.
  const auto patched = RunProcess(Patch({"-v", "-o", out, sets.next[0], sets.next[1], sets.next[2], sets.changes}));
  EXPECT_EQ(patched.exit_code, 0) << patched.err;
  EXPECT_EQ(patched.err, "");
  EXPECT_EQ(patched.out, "0002 0010 Coupe: changed\n0002 0012 Estate: added, after 0002 0011\n");
  EXPECT_EQ(Listed(out), (std::vector<std::string>{"set.carcolor", "set.carinfo", "set.cclatain"}));
  // The next release with the changes in it, as a report tells.
  const auto report =
      RunProcess(testing::Command({}, {out + "/set.cclatain", out + "/set.carcolor", out + "/set.carinfo"}));
  EXPECT_EQ(report.exit_code, 0) << report.err;
  // The colours are 5 bits each, red lowest, shown times 8. The Van's 0xC101 has 1, 8 and 16 in
  // them, hence 008, 064 and 128, its top bit not showing. The Coupe's changed 0x0010 is 16 in
  // red, hence 128.
  EXPECT_EQ(report.out,
            "0002 0010 [R]Coupe GT\r\n"
            "               05 (R:248 G:000 B:000) Red\r\n"
            "               1A (R:128 G:000 B:000) Dark Red\r\n"
            "0002 0020    Pickup\r\n"
            "0002 0011    Van\r\n"
            "               00 (R:008 G:064 B:128) Blue\r\n"
            "0002 0012    Estate\r\n"
            "               07 (R:000 G:000 B:248) Blue\r\n");
  // Again: every change there already, said on standard error, status 0.
  const auto again = RunProcess(Patch(
      {"-o", sets.dir / "again", out + "/set.cclatain", out + "/set.carcolor", out + "/set.carinfo", sets.changes}));
  // Changes that are there already are no rejects, so the status stays 0, and the files written
  // have to match the first run's byte for byte.
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.err, "0002 0010 Coupe: already applied\n0002 0012 Estate: already applied\n");
  for (const char* name : {"/set.cclatain", "/set.carcolor", "/set.carinfo"})
    EXPECT_EQ(ReadFile(sets.dir / ("again" + std::string(name))), ReadFile(out + name)) << name;
}

TEST(CarcolorPatch, RejectedChangesGoToTheRejectFileAndApplyLater) {
  Sets sets;
  // A release where the Coupe is named otherwise: its change is rejected.
  std::vector<testing::TestCar> cars = {{0x00020010, {{0, 0x001F, 5}, {1, 0x7C00, 0x1A}}, true, "Coupe S"},
                                        {0x00020020, {}, false, "Pickup"},
                                        {0x00020011, {{1, 0xC101, 0}}, false, "Van"}};
  const std::vector<std::string> renamed =
      WriteNamedSet(sets.dir / "renamed", testing::BuildSet({"Red", "Blue"}, cars));
  const std::string out = sets.dir / "out";
  const auto patched = RunProcess(Patch({renamed[0], renamed[1], renamed[2], sets.changes, "-o", out}));
  // Status 1 means that some changes were rejected. The set is written all the same, with the
  // changes that did apply: the Estate's addition is neither complained of nor among the rejects.
  EXPECT_EQ(patched.exit_code, 1);
  EXPECT_EQ(patched.err, "0002 0010 Coupe: its name is Coupe S here, the change expects Coupe\n");
  EXPECT_EQ(patched.out, "");
  // Without -r the reject file goes into the output folder, named after the changes file with .rej
  // added.
  EXPECT_EQ(Listed(out), (std::vector<std::string>{"mine.json.rej", "set.carcolor", "set.carinfo", "set.cclatain"}));
  const std::string rejects = ReadFile(out + "/mine.json.rej");
  // The rejects are themselves a comparison that the tool can read. They keep the old set's paths
  // from the changes file, not the target's, and their summary counts only what was rejected: one
  // car and one colour changed, and no car added.
  EXPECT_TRUE(rejects.starts_with("{\"old\": {\"colortext\": \"" + sets.old_set[0] + "\"")) << rejects;
  EXPECT_NE(rejects.find("\"summary\": {\"cars_added\": 0, \"cars_removed\": 0, \"cars_changed\": 1, \"cars_moved\": "
                         "0, \"colours_changed\": 1, \"colours_added\": 0, \"colours_removed\": 0}"),
            std::string::npos);
  // Once the name is what the change expects, the reject file applies.
  const std::string fixed = sets.dir / "fixed";
  const auto later = RunProcess(Patch({"-o", fixed, sets.next[0], sets.next[1], sets.next[2], out + "/mine.json.rej"}));
  EXPECT_EQ(later.exit_code, 0) << later.err;
  EXPECT_EQ(later.err, "");
  // From standard input the reject file is changes.rej; -r names it.
  const auto piped = RunProcess({"/bin/sh", "-c", "exec \"$0\" -o \"$1\" \"$2\" \"$3\" \"$4\" - < \"$5\"", kPatch,
                                 sets.dir / "out3", renamed[0], renamed[1], renamed[2], sets.changes});
  // The shell replaces itself with the tool through exec, so this is the tool's own status. Its $0
  // is the tool, $1 the folder, $2 to $4 the set, and $5 the changes, which come in through the
  // redirection.
  EXPECT_EQ(piped.exit_code, 1) << piped.err;
  EXPECT_TRUE(std::filesystem::exists(testing::FsPath(sets.dir / "out3/changes.rej")));
  const auto with_r = RunProcess(
      Patch({"-r", sets.dir / "r.json", "-o", sets.dir / "out4", renamed[0], renamed[1], renamed[2], sets.changes}));
  EXPECT_EQ(with_r.exit_code, 1);
  // The same rejects, byte for byte, wherever they are written; with -r the folder holds nothing
  // but the set.
  EXPECT_EQ(ReadFile(sets.dir / "r.json"), rejects);
  EXPECT_EQ(Listed(sets.dir / "out4"), (std::vector<std::string>{"set.carcolor", "set.carinfo", "set.cclatain"}));
}

TEST(CarcolorPatch, ADryRunSaysWhatWouldBeDoneAndWritesNothing) {
  Sets sets;
  const auto dry =
      RunProcess(Patch({"--dry-run", "-o", sets.dir / "none", sets.next[0], sets.next[1], sets.next[2], sets.changes}));
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  // The lines that -v gives in a real run, here without asking for them.
  EXPECT_EQ(dry.out, "0002 0010 Coupe: changed\n0002 0012 Estate: added, after 0002 0011\n");
  EXPECT_FALSE(std::filesystem::exists(testing::FsPath(sets.dir / "none")));
  // With nothing to write, -o may be left out, which a real run refuses.
  const auto without_o = RunProcess(Patch({"--dry-run", sets.next[0], sets.next[1], sets.next[2], sets.changes}));
  EXPECT_EQ(without_o.exit_code, 0) << without_o.err;
}

TEST(CarcolorPatch, TroubleWritesNothing) {
  Sets sets;
  const std::string out = sets.dir / "out";
  // Well-formed JSON that is no comparison. The error points at the inner object that lacks the
  // member, whose brace is the ninth character of the line.
  WriteFile(sets.dir / "not.json", std::string("{\"old\": {}}"));
  testing::TestSet broken = Release(false, true);
  // Offset 28: past the 8-byte header and two 8-byte car records, then 4 bytes into the third,
  // where the position of its colours is kept. 0xFFF0 is 65520, far beyond the end of this small
  // file, so the message names car 3 of 3.
  testing::PutU16(broken.carinfo, 8 + 8 * 2 + 4, 0xFFF0);
  const auto broken_set = WriteNamedSet(sets.dir / "broken", broken);
  // Ends the messages about a wrong command line only; trouble with a file is told without it.
  const std::string try_help = "\nTry 'carcolor-patch --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } const cases[] = {
      {{sets.next[0], sets.next[1], sets.next[2], sets.changes},
       "carcolor-patch: no folder for the patched set: give -o DIR, or --dry-run" + try_help},
      {{"-o", "-", sets.next[0], sets.next[1], sets.next[2], sets.changes},
       "carcolor-patch: the patched set goes into a folder, not to standard output" + try_help},
      {{"-o", out, sets.next[0], sets.next[1], sets.next[2]},
       "carcolor-patch: expected 4 input files or a folder and CHANGES, got 3" + try_help},
      {{"-o", out, "-f", "csv", sets.next[0], sets.next[1], sets.next[2], sets.changes},
       "carcolor-patch: invalid option -- 'f'" + try_help},
      {{"-o", out, sets.next[0], sets.next[1], sets.dir / "missing", sets.changes},
       sets.dir / "missing" + " - File Open Error: No such file or directory\n"},
      {{"-o", out, sets.next[0], sets.next[2], sets.next[2], sets.changes}, sets.next[2] + " - Unknown File Type\n"},
      {{"-o", out, sets.next[0], sets.next[1], sets.next[2], sets.dir / "not.json"},
       sets.dir / "not.json" + " - not a comparison: old: has no member \"colortext\" (line 1, column 9)\n"},
      {{"-o", out, broken_set[0], broken_set[1], broken_set[2], sets.changes},
       "The carinfo file is inconsistent at car 3 of 3: the car's colour block lies outside the file. Nothing was "
       "written.\n"},
      {{"-o", sets.dir / "no/such", sets.next[0], sets.next[1], sets.next[2], sets.changes},
       sets.dir / "no/such" + " - File Create Error: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = RunProcess(Patch(c.arguments));
    // 2 is for trouble, as against 1 for rejected changes, and comes with neither output nor
    // folder.
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(testing::FsPath(out)));
  }
  const auto help = RunProcess(Patch({"--help"}));
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: carcolor-patch [OPTION]... COLORTEXT COLORDATA CARINFO CHANGES\n"));
  EXPECT_EQ(RunProcess(Patch({"--version"})).out, "carcolor-patch " CARCOLOR_VERSION "\n");
}

// The new set's files, or the reject file, onto an input or the changes:
// refused by path, by link or as the same file, before anything is written.
TEST(CarcolorPatch, NeverWritesOverAnInputOrTheChanges) {
  Sets sets;
  // Another path to the 2.0 folder, so comparing path strings would not find that its files are
  // the inputs. The message is expected to name the file by the path given.
  const std::string link = sets.dir / "link";
  std::filesystem::create_directory_symlink(testing::FsPath(sets.dir / "2.0"), testing::FsPath(link));
  // A target whose Coupe is named otherwise, so that there is a reject file.
  const auto renamed = WriteNamedSet(
      sets.dir / "renamed",
      testing::BuildSet({"Red", "Blue"}, {{0x00020010, {{0, 0x001F, 5}, {1, 0x7C00, 0x1A}}, true, "Coupe S"},
                                          {0x00020011, {{1, 0xC101, 0}}, false, "Van"}}));
  const struct {
    std::vector<std::string> options;
    const std::vector<std::string>& target;
    std::string message;
  } cases[] = {
      {{"-o", sets.dir / "2.0"}, sets.next, sets.dir / "2.0/set.cclatain is the colortext input file"},
      {{"-o", link}, sets.next, link + "/set.cclatain is the colortext input file"},
      {{"-o", sets.dir / "out", "-r", renamed[2]}, renamed, renamed[2] + " is the carinfo input file"},
      {{"-o", sets.dir / "out", "-r", sets.changes}, renamed, sets.changes + " is the changes input file"},
      {{"-o", sets.dir / "renamed", "-r", sets.dir / "x.rej"},
       renamed,
       sets.dir / "renamed/set.cclatain is the colortext input file"},
  };
  // Declares two lists: `inputs`, which begins as a copy of the next release's paths, and `bytes`,
  // which begins empty and is filled so that bytes[k] is the content of inputs[k] before any run.
  std::vector<std::string> inputs = sets.next, bytes;
  inputs.insert(inputs.end(), renamed.begin(), renamed.end());
  for (const std::string& input : inputs) bytes.push_back(ReadFile(input));
  const std::string changes = ReadFile(sets.changes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), c.target.begin(), c.target.end());
    arguments.push_back(sets.changes);
    const auto result = RunProcess(Patch(arguments));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, c.message + "; nothing was written\n");
    for (std::size_t k = 0; k < inputs.size(); ++k) EXPECT_EQ(ReadFile(inputs[k]), bytes[k]) << inputs[k];
    EXPECT_EQ(ReadFile(sets.changes), changes);
    // Neither the folder nor the reject file may appear, even where only the other of the two
    // outputs is refused.
    EXPECT_FALSE(std::filesystem::exists(testing::FsPath(sets.dir / "out")));
    EXPECT_FALSE(std::filesystem::exists(testing::FsPath(sets.dir / "x.rej")));
  }
}

// A write that fails on the way, for want of room or when the disk does:
// the folder as it was, no temporary file left, and a folder the tool made
// removed again.
TEST(CarcolorPatch, AWriteThatFailsLeavesTheFolderAsItWas) {
  if (!std::filesystem::exists(testing::kStrace)) GTEST_SKIP() << testing::kStrace << " is not installed";
  Sets sets;
  const std::string existing = sets.dir / "existing";
  std::filesystem::create_directory(testing::FsPath(existing));
  // Has the name of one of the set's files, so a patch that succeeded would replace it; notes.txt
  // is a file the tool has no business with.
  WriteFile(existing + "/set.carinfo", std::string("yesterday's"));
  WriteFile(existing + "/notes.txt", std::string("mine"));
  // strace makes the call counted by when= fail with the given error. With when=2 the first fsync,
  // for the colortext file, goes through and the second, for the colordata file, fails.
  const struct {
    std::vector<std::string> strace;
    std::string said;
  } cases[] = {
      // The third write is the carinfo file's, after the other two.
      {{"-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=3"},
       "set.carinfo - File Write Error: No space left on device"},
      {{"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"},
       "set.carcolor - File Write Error: Input/output error"},
  };
  for (const auto& c : cases) {
    // Each failure is tried on a folder that holds files already and on one the tool has to make
    // itself.
    for (const std::string& folder : {existing, sets.dir / "made"}) {
      SCOPED_TRACE(folder + ": " + c.said);
      const std::vector<std::string> before = Listed(folder);
      const auto result = RunProcess(
          testing::UnderStrace(c.strace, Patch({"-o", folder, sets.next[0], sets.next[1], sets.next[2], sets.changes})),
          testing::TracedEnvironment());
      EXPECT_EQ(result.exit_code, 2);
      EXPECT_EQ(result.err, folder + "/" + c.said + "\n");
      // Compares names, which shows up any temporary file left behind; the old file's content is
      // checked once, after all the runs.
      EXPECT_EQ(Listed(folder), before);
    }
  }
  EXPECT_EQ(ReadFile(existing + "/set.carinfo"), "yesterday's");
}

}  // namespace
}  // namespace carcolor
