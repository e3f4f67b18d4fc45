// carcolor-report: the colour report of three car-data files, for scripts.
#include <getopt.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/formats.h"
#include "core/load.h"
#include "core/report.h"
#include "platform/file_io.h"

namespace {

constexpr const char* kVersion = "carcolor-report 1.0.0";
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

struct Options {
  std::string output = "-";
  carcolor::ReportFormat format = carcolor::ReportFormat::Text;
  std::string usage_error;            // said instead of the usage text
  std::array<std::string, 3> inputs;  // colortext, colordata, carinfo
};

enum class Action { Report, Help, Version, UsageError };

Action ParseArguments(int argc, char** argv, Options& options) {
  static const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                                        {"format", required_argument, nullptr, 'f'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, 'V'},
                                        {nullptr, 0, nullptr, 0}};
  opterr = 0;
  int option_char;
  while ((option_char = getopt_long(argc, argv, "+o:f:h", kLongOptions, nullptr)) != -1) {
    switch (option_char) {
      case 'o': options.output = optarg; break;
      case 'f': {
        const auto format = carcolor::ParseReportFormat(optarg);
        if (!format) {
          options.usage_error = std::string("unknown format \"") + optarg + "\": use text, html, csv or json";
          return Action::UsageError;
        }
        options.format = *format;
        break;
      }
      case 'h': return Action::Help;
      case 'V': return Action::Version;
      default: return Action::UsageError;
    }
  }
  if (argc - optind != 3) return Action::UsageError;
  for (std::size_t i = 0; i < 3; ++i) options.inputs[i] = argv[optind + static_cast<int>(i)];
  return Action::Report;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int Report(const Options& options) {
  constexpr std::array kKinds = {carcolor::InputKind::ColorText, carcolor::InputKind::ColorData,
                                 carcolor::InputKind::CarInfo};
  std::vector<carcolor::LoadResult> loaded;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    loaded.push_back(carcolor::LoadInput(options.inputs[i].c_str(), kKinds[i]));
    if (loaded.back().failure != carcolor::LoadFailure::None)
      return Fail(carcolor::LoadFailureMessage(options.inputs[i], loaded.back().failure));
  }
  const carcolor::CarSet set{loaded[0].view(), loaded[1].view(), loaded[2].view()};

  const bool to_stdout = options.output == "-";
  const std::string output_name = to_stdout ? "standard output" : options.output;
  rtl::File output(to_stdout ? -1 : rtl::FileCreate(options.output.c_str()));
  if (!to_stdout && !output.IsOpen())
    return Fail(carcolor::ReportFailureMessage(output_name, {carcolor::ReportFailure::Create}));

  carcolor::FileSink sink(to_stdout ? rtl::StandardOutput() : output.Handle());
  carcolor::ReportResult result = carcolor::WriteFormattedReport(options.format, set, sink);
  if (result.failure != carcolor::ReportFailure::None) return Fail(carcolor::ReportFailureMessage(output_name, result));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  switch (ParseArguments(argc, argv, options)) {
    case Action::Help: std::fputs(kUsage, stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Version: std::puts(kVersion); return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::UsageError:
      if (options.usage_error.empty())
        std::fputs(kUsage, stderr);
      else
        std::fprintf(stderr, "carcolor-report: %s\n", options.usage_error.c_str());
      return 2;
    case Action::Report: break;
  }
  return Report(options);
}
