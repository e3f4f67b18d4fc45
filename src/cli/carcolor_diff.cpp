// carcolor-diff: what changed between two sets of car-data files.
#include <string>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/shown_name.h"
#include "files/diff_file.h"

namespace {

// Turns a command line into one comparison request and its outcome into an exit status. Run parses
// the arguments, lets a step that already settles the status end the run, then fills the request
// from the six inputs and passes it to MakeDiff. The document goes to the chosen destination,
// while a failure's text goes to standard error.
constexpr std::string_view kProgram = "carcolor-diff";

constexpr std::string_view kUsage =
    "Usage: carcolor-diff [OPTION]... OLD_COLORTEXT OLD_COLORDATA OLD_CARINFO\n"
    "                                 NEW_COLORTEXT NEW_COLORDATA NEW_CARINFO\n"
    "  or:  carcolor-diff [OPTION]... OLD_FOLDER NEW_FOLDER\n"
    "Show what changed between two sets of car-data files, car by car and colour\n"
    "by colour; a set given as its folder has its files found by their first\n"
    "bytes. Options may stand before, between or after the files; \"--\" ends\n"
    "them.\n"
    "\n"
    "  -o, --output=FILE    write to FILE instead of standard output (\"-\" is\n"
    "                       standard output); never one of the inputs\n"
    "  -f, --format=FORMAT  text  the report's own lines marked as a unified diff\n"
    "                             marks them (the default)\n"
    "                       html  a page with the old and new colours side by side\n"
    "                       csv   one row per difference under a header row\n"
    "                       json  the summary and every car that differs\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the two sets are the same\n"
    "  1  they differ\n"
    "  2  trouble: the command line is wrong, an input could not be read, a\n"
    "     folder holds no set, a set is inconsistent, or the output could not\n"
    "     be written\n"
    "\n"
    "What is compared, the formats' fields and every message are in its manual\n"
    "page, carcolor-diff(1), which README.txt holds on Windows.\n";

int Run(int argc, char** argv) {
  constexpr console::Tool kTool{2};
  console::CommandLine line = console::ParseCommandLine(console::Arguments(argc, argv), kTool);
  // A status returned here ends the run before any set is looked for.
  if (const auto status = console::Answer(line, kProgram, kUsage, 2)) return *status;
  // Has to come before the loop below, which reads inputs 0 to 5, also when the user named only
  // two folders.
  if (const auto status = console::FindSets(line, kTool, kProgram, 2)) return *status;
  carcolor::DiffRequest request;
  // The old set fills the first three places and the new set the next three, so i = 1 pairs input
  // 1 with input 4, the two colordata files.
  for (std::size_t i = 0; i < 3; ++i) {
    request.old_inputs[i] = line.inputs[i];
    request.new_inputs[i] = line.inputs[i + 3];
  }
  request.kind = line.kind;
  request.output = line.output ? carcolor::Destination::File(*line.output) : carcolor::Destination::StandardOutput();
  request.style = console::ShownName;
  const carcolor::DiffOutcome outcome = carcolor::MakeDiff(request);
  // Success is tested first, because 1 means sets that differ and must not stand for a failure,
  // which returns 2.
  if (outcome.ok()) return outcome.differ ? 1 : 0;
  console::Print(stderr, outcome.Text() + "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The 2 is the trouble status of the usage text, kept apart from 1 for scripts that test for
  // differences.
  return console::WithoutRunningOutOfMemory(2, Run, argc, argv);
}
