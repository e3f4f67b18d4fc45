// carcolor-report: the colour report of three car-data files, for scripts.
#include <string>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/shown_name.h"
#include "files/report_file.h"

namespace {

// The name that Answer puts before a usage error and the version.
constexpr std::string_view kProgram = "carcolor-report";

// Shown whole by Answer for --help. Status 1 here covers every failure but a wrong command line,
// which is 2, and Run has to keep to that.
constexpr std::string_view kUsage =
    "Usage: carcolor-report [OPTION]... COLORTEXT COLORDATA CARINFO\n"
    "  or:  carcolor-report [OPTION]... FOLDER\n"
    "Write the colour report of a colortext, a colordata and a carinfo file, or\n"
    "of the three in FOLDER, found by their first bytes. Options may stand\n"
    "before, between or after the files; \"--\" ends them.\n"
    "\n"
    "  -o, --output=FILE    write the report to FILE instead of standard output\n"
    "                       (\"-\" is standard output); never one of the inputs\n"
    "  -f, --format=FORMAT  text  the report as the desktop program writes it\n"
    "                             (the default)\n"
    "                       html  a page with a table and colour swatches per car\n"
    "                       csv   one row per colour under a header row\n"
    "                       json  an array of cars, each with its colours\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the report is complete\n"
    "  1  an input could not be read, the folder holds no set, the output could\n"
    "     not be written, the output is one of the inputs, or the set is\n"
    "     inconsistent (the output then holds the cars before the first one\n"
    "     that cannot be read)\n"
    "  2  the command line is wrong\n"
    "\n"
    "The formats' fields, the inputs and outputs it takes and every message are\n"
    "in its manual page, carcolor-report(1), which README.txt holds on Windows.\n";

// Fills a ReportRequest from the command line and maps the outcome of MakeReport to 0 or 1. Status
// 2 comes only from Answer, directly or through FindSets.
int Run(int argc, char** argv) {
  // One set, no other files and the document options, as the defaults of Tool give them: three
  // names are taken, or one folder.
  constexpr console::Tool kTool{1};
  console::CommandLine line = console::ParseCommandLine(console::Arguments(argc, argv), kTool);
  // Help, version and usage errors end the run here, before the loop below reads three inputs that
  // such a line does not have.
  if (const auto status = console::Answer(line, kProgram, kUsage, 1)) return *status;
  if (const auto status = console::FindSets(line, kTool, kProgram, 1)) return *status;
  carcolor::ReportRequest request;
  for (std::size_t i = 0; i < 3; ++i) request.inputs[i] = line.inputs[i];
  request.kind = line.kind;
  // No output means standard output. The parser turns "-o -" into no output as well, so both ways
  // of asking for it arrive here alike.
  request.output = line.output ? carcolor::Destination::File(*line.output) : carcolor::Destination::StandardOutput();
  request.style = console::ShownName;
  const carcolor::Outcome outcome = carcolor::MakeReport(request);
  if (outcome.ok()) return 0;
  // The message goes to standard error, so a report on standard output, even one cut short, is not
  // mixed with it.
  console::Print(stderr, outcome.Text() + "\n");
  return 1;
}

}  // namespace

// Memory that runs out counts as a failed report, status 1, and not as a wrong command line.
int main(int argc, char** argv) {
  return console::WithoutRunningOutOfMemory(1, Run, argc, argv);
}
