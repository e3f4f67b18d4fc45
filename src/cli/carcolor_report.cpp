// carcolor-report: the colour report of three car-data files, for scripts.
#include <getopt.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/shown_name.h"
#include "files/report_file.h"

namespace {

constexpr std::string_view kProgram = "carcolor-report";

constexpr std::string_view kUsage =
    "Usage: carcolor-report [OPTION]... COLORTEXT COLORDATA CARINFO\n"
    "Write the colour report of a colortext, a colordata and a carinfo file.\n"
    "Options may stand before, between or after the files; \"--\" ends them.\n"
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
    "  1  an input could not be read, the output could not be written, the\n"
    "     output is one of the inputs, or the set is inconsistent (the output\n"
    "     then holds the cars before the first one that cannot be read)\n"
    "  2  the command line is wrong\n"
    "\n"
    "The formats' fields, the inputs and outputs it takes and every message are\n"
    "in its manual page, carcolor-report(1), which README.txt holds on Windows.\n";

enum class Action { Report, Help, Version, UsageError };

struct Options {
  Action action = Action::Report;
  carcolor::ReportRequest request;
  std::string usage_error;
};

Options UsageError(std::string problem) {
  return {Action::UsageError, {}, std::move(problem)};
}

// An option with a long name only.
constexpr int kVersion = 0x100;

// Text from the command line in `quote`s, or quoted as a name would be when
// it would break the message's line.
std::string Quoted(std::string_view text, char quote) {
  const std::string shown = console::ShownName(text);
  if (text.empty() || shown == text) return quote + shown + quote;
  return shown;
}

const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                               {"format", required_argument, nullptr, 'f'},
                               {"help", no_argument, nullptr, 'h'},
                               {"version", no_argument, nullptr, kVersion},
                               {nullptr, 0, nullptr, 0}};

std::string LongName(int option) {
  for (const struct option& each : kLongOptions)
    if (each.name != nullptr && each.val == option) return std::string("--") + each.name;
  return {};
}

// The option parser's complaint: `result` and `option` as it gave them, and
// `element`, the argument it last took whole. A short option in a cluster
// ("-zq") is named by `option`; only a long option's problems need `element`.
std::string OptionProblem(int result, int option, std::string_view element) {
  const bool long_option = element.starts_with("--");
  if (result == ':') {
    if (long_option) return "option '" + LongName(option) + "' requires an argument";
    return std::string("option requires an argument -- '") + static_cast<char>(option) + "'";
  }
  // A long option given an argument it does not take is reported with its
  // value; an unknown one, long or short, with none.
  if (option == 'h' || option == kVersion) return "option '" + LongName(option) + "' doesn't allow an argument";
  if (option == 0) return "unrecognized option " + Quoted(element, '\'');
  return "invalid option -- " + Quoted(std::string(1, static_cast<char>(option)), '\'');
}

Options ParseArguments(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  Options options;
  options.request.style = console::ShownName;
  opterr = 0;  // the complaints are worded below
  optind = 1;
  int result;
  while ((result = getopt_long(argc, argv.data(), ":o:f:h", kLongOptions, nullptr)) != -1) {
    switch (result) {
      case 'o':
        options.request.output = std::string_view(optarg) == "-" ? carcolor::Destination::StandardOutput()
                                                                 : carcolor::Destination::File(optarg);
        break;
      case 'f': {
        const auto kind = carcolor::ParseDocumentKind(optarg);
        if (!kind) return UsageError("unknown format " + Quoted(optarg, '"') + ": use text, html, csv or json");
        options.request.kind = *kind;
        break;
      }
      case 'h': options.action = Action::Help; return options;
      case kVersion: options.action = Action::Version; return options;
      default: return UsageError(OptionProblem(result, optopt, argv[static_cast<std::size_t>(optind - 1)]));
    }
  }
  const int files = argc - optind;
  if (files != 3) return UsageError("expected 3 input files, got " + std::to_string(files));
  for (std::size_t i = 0; i < 3; ++i) options.request.inputs[i] = argv[static_cast<std::size_t>(optind) + i];
  return options;
}

int Run(const Options& options) {
  switch (options.action) {
    case Action::Help: return console::Print(stdout, kUsage) ? 0 : 1;
    case Action::Version: return console::Print(stdout, "carcolor-report " CARCOLOR_VERSION "\n") ? 0 : 1;
    case Action::UsageError:
      console::Print(stderr, std::string(kProgram) + ": " + options.usage_error + "\nTry '" + std::string(kProgram) +
                                 " --help' for more information.\n");
      return 2;
    case Action::Report: break;
  }
  const carcolor::Outcome outcome = carcolor::MakeReport(options.request);
  if (outcome.ok()) return 0;
  console::Print(stderr, outcome.Text() + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(ParseArguments(console::Arguments(argc, argv)));
  } catch (const std::bad_alloc&) {
    // Said without asking for memory, which has run out.
    static constexpr char kMessage[] = "Memory allocation Error\n";
    std::fwrite(kMessage, 1, sizeof kMessage - 1, stderr);
    return 1;
  }
}
