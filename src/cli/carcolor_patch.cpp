// carcolor-patch: the changes of a comparison carried onto another set.
#include <string>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/shown_name.h"
#include "files/patch_file.h"

namespace {

// The name that Answer puts before a usage error and the version.
constexpr std::string_view kProgram = "carcolor-patch";

// Answer prints this text whole for --help. The exit statuses it promises are the ones Run and
// main return, so a change to either belongs in both.
constexpr std::string_view kUsage =
    "Usage: carcolor-patch [OPTION]... COLORTEXT COLORDATA CARINFO CHANGES\n"
    "  or:  carcolor-patch [OPTION]... FOLDER CHANGES\n"
    "Carry the changes that carcolor-diff -f json wrote (CHANGES, or \"-\" for\n"
    "standard input) onto a set of car-data files, or the set in FOLDER, and\n"
    "write the new set into a folder; the set's own files are never written.\n"
    "Options may stand before, between or after the files; \"--\" ends them.\n"
    "\n"
    "  -o, --output=DIR       write the new set into DIR, made if it is missing,\n"
    "                         its files named as the inputs are\n"
    "  -r, --reject-file=FILE write the changes that do not apply to FILE\n"
    "                         (CHANGES's name with .rej, in DIR)\n"
    "      --dry-run          read and check everything, say what would be\n"
    "                         applied and rejected, and write nothing\n"
    "  -v, --verbose          say each change applied\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  every change applied, or was there already\n"
    "  1  some were rejected: the set is written with the others, and the\n"
    "     rejected ones go to the reject file\n"
    "  2  trouble: the command line is wrong, an input could not be read, the\n"
    "     folder holds no set, the set is inconsistent, CHANGES is not a\n"
    "     comparison, the new set would not fit its files, or it could not be\n"
    "     written; then nothing is written\n"
    "\n"
    "What applies, what the new set keeps and every message are in its manual\n"
    "page, carcolor-patch(1), which README.txt holds on Windows.\n";

// Turns the parsed command line into a PatchRequest, lets MakePatch do the work, then reports each
// change. Each early return carries a status that is already final.
int Run(int argc, char** argv) {
  // One set, one file after it and the patch options: the parser then takes 3 + 1 = 4 names, or 1
  // + 1 = 2 when the set is a folder.
  constexpr console::Tool kTool{1, 1, true};
  console::CommandLine line = console::ParseCommandLine(console::Arguments(argc, argv), kTool);
  // Has to come before the inputs are indexed: after --help, --version or a usage error the list
  // of inputs is empty.
  if (const auto status = console::Answer(line, kProgram, kUsage, 2)) return *status;
  // From here on inputs holds four names in both forms, the set's three files and then CHANGES,
  // which is why index 3 is valid below.
  if (const auto status = console::FindSets(line, kTool, kProgram, 2)) return *status;
  carcolor::PatchRequest request;
  for (std::size_t i = 0; i < 3; ++i) request.inputs[i] = line.inputs[i];
  request.changes = line.inputs[3];
  // A dry run leaves the folder unset even when -o was given. Otherwise the parser has already
  // refused a command line without -o.
  if (!line.dry_run) request.folder = line.output;
  request.rejects = line.rejects;
  request.applied_lines = line.verbose || line.dry_run;
  request.style = console::ShownName;
  const carcolor::PatchOutcome outcome = carcolor::MakePatch(request);
  if (!outcome.ok()) {
    console::Print(stderr, outcome.Text() + "\n");
    return 2;
  }
  // What did not apply and what was there already on standard error; with
  // -v, and in a dry run, what applied (or would) on standard output.
  for (const auto& change : outcome.changes) {
    if (change.status == carcolor::ChangeOutcome::Status::Applied) {
      if (line.verbose || line.dry_run) console::Print(stdout, change.line + "\n");
    } else {
      console::Print(stderr, change.line + "\n");
    }
  }
  // Only rejected changes make the status 1. A change that was there already is also told on
  // standard error but does not by itself count as trouble.
  return outcome.rejected ? 1 : 0;
}

}  // namespace

// Running out of memory ends with 2, since 1 would tell a script that the set was written with
// some changes rejected.
int main(int argc, char** argv) {
  return console::WithoutRunningOutOfMemory(2, Run, argc, argv);
}
