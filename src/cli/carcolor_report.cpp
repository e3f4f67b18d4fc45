// carcolor-report: the colour report of three car-data files, for scripts.
#include <getopt.h>

#include <cstdio>
#include <string>

#include "core/report.h"

namespace {

constexpr const char* kUsage =
    "Usage: carcolor-report [-o FILE] [--format FORMAT] COLORTEXT COLORDATA CARINFO\n"
    "Write the colour report of a colortext, a colordata and a carinfo file.\n"
    "\n"
    "  -o, --output FILE  write the report to FILE instead of standard output\n"
    "                     (\"-\" is standard output)\n"
    "  -f, --format FORMAT\n"
    "                     text  the report as the desktop program writes it (default)\n"
    "                     html  a page with a table and colour swatches per car\n"
    "                     csv   one row per colour, with a header row (RFC 4180)\n"
    "                     json  an array of cars, each with its colours\n"
    "                     Names are written byte for byte in text and csv; html and\n"
    "                     json decode them as Windows-1252 into UTF-8.\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when the report is complete, 1 on a file or data error,\n"
    "2 on a usage error.\n";

enum class Action { Report, Help, Version, UsageError };

struct Options {
  Action action = Action::Report;
  carcolor::ReportRequest request;
  std::string usage_error;  // said instead of the usage text
};

Options ParseArguments(int argc, char** argv) {
  static const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                                        {"format", required_argument, nullptr, 'f'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  Options options;
  opterr = 0;
  int option_char;
  while ((option_char = getopt_long(argc, argv, "+o:f:h", kLongOptions, nullptr)) != -1) {
    switch (option_char) {
      case 'o':
        options.request.output = std::string_view(optarg) == "-" ? carcolor::Destination::StandardOutput()
                                                                 : carcolor::Destination::File(optarg);
        break;
      case 'f': {
        const auto kind = carcolor::ParseDocumentKind(optarg);
        if (!kind) {
          options.usage_error = std::string("unknown format \"") + optarg + "\": use text, html, csv or json";
          return {Action::UsageError, {}, options.usage_error};
        }
        options.request.kind = *kind;
        break;
      }
      case 'h': options.action = Action::Help; return options;
      case 'V': options.action = Action::Version; return options;
      default: options.action = Action::UsageError; return options;
    }
  }
  if (argc - optind != 3) {
    options.action = Action::UsageError;
    return options;
  }
  for (std::size_t i = 0; i < 3; ++i) options.request.inputs[i] = argv[optind + static_cast<int>(i)];
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  switch (options.action) {
    case Action::Help: std::fputs(kUsage, stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Version: std::puts("carcolor-report " CARCOLOR_VERSION); return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::UsageError:
      if (options.usage_error.empty())
        std::fputs(kUsage, stderr);
      else
        std::fprintf(stderr, "carcolor-report: %s\n", options.usage_error.c_str());
      return 2;
    case Action::Report: break;
  }
  const carcolor::Outcome outcome = carcolor::MakeReport(options.request);
  if (outcome.ok()) return 0;
  std::fprintf(stderr, "%s\n", outcome.message.c_str());
  return 1;
}
