#include "cli/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <new>

#include "cli/console.h"
#include "cli/shown_name.h"

namespace console {
namespace {

// Options with a long name only.
constexpr int kVersion = 0x100;
constexpr int kDryRun = 0x101;

const option kDocumentOptions[] = {{"output", required_argument, nullptr, 'o'},
                                   {"format", required_argument, nullptr, 'f'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, kVersion},
                                   {nullptr, 0, nullptr, 0}};
const option kPatchOptions[] = {{"output", required_argument, nullptr, 'o'},
                                {"reject-file", required_argument, nullptr, 'r'},
                                {"dry-run", no_argument, nullptr, kDryRun},
                                {"verbose", no_argument, nullptr, 'v'},
                                {"help", no_argument, nullptr, 'h'},
                                {"version", no_argument, nullptr, kVersion},
                                {nullptr, 0, nullptr, 0}};

std::string LongName(const option* options, int option) {
  for (; options->name != nullptr; ++options)
    if (options->val == option) return std::string("--") + options->name;
  return {};
}

// Text from the command line in `quote`s, or quoted as a name would be when
// it would break the message's line.
std::string Quoted(std::string_view text, char quote) {
  const std::string shown = ShownName(text);
  if (text.empty() || shown == text) return quote + shown + quote;
  return shown;
}

// The option parser's complaint: `result` and `option` as it gave them, and
// `element`, the argument it last took whole. A short option in a cluster
// ("-zq") is named by `option`; only a long option's problems need `element`.
std::string OptionProblem(const option* options, int result, int option, std::string_view element) {
  const bool long_option = element.starts_with("--");
  if (result == ':') {
    if (long_option) return "option '" + LongName(options, option) + "' requires an argument";
    return std::string("option requires an argument -- '") + static_cast<char>(option) + "'";
  }
  // A long option given an argument it does not take is reported with its
  // value; an unknown one, long or short, with none.
  if (option == 'h' || option == kVersion || option == kDryRun || (option == 'v' && long_option))
    return "option '" + LongName(options, option) + "' doesn't allow an argument";
  if (option == 0) return "unrecognized option " + Quoted(element, '\'');
  return "invalid option -- " + Quoted(std::string(1, static_cast<char>(option)), '\'');
}

CommandLine UsageError(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.usage_error = std::move(problem);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::vector<std::string> arguments, const Tool& tool) {
  const std::size_t inputs = tool.inputs;
  const option* const options = tool.patch ? kPatchOptions : kDocumentOptions;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  CommandLine line;
  opterr = 0;  // the complaints are worded above
  optind = 1;
  int result;
  while ((result = getopt_long(argc, argv.data(), tool.patch ? ":o:r:vh" : ":o:f:h", options, nullptr)) != -1) {
    switch (result) {
      case 'o':
        if (tool.patch && std::string_view(optarg) == "-")
          return UsageError("the patched set goes into a folder, not to standard output");
        line.output = std::string_view(optarg) == "-" ? std::nullopt : std::optional<std::string>(optarg);
        break;
      case 'r': line.rejects = optarg; break;
      case 'v': line.verbose = true; break;
      case kDryRun: line.dry_run = true; break;
      case 'f': {
        const auto kind = carcolor::ParseDocumentKind(optarg);
        if (!kind) return UsageError("unknown format " + Quoted(optarg, '"') + ": use text, html, csv or json");
        line.kind = *kind;
        break;
      }
      case 'h': line.action = CommandLine::Action::Help; return line;
      case kVersion: line.action = CommandLine::Action::Version; return line;
      default: return UsageError(OptionProblem(options, result, optopt, argv[static_cast<std::size_t>(optind - 1)]));
    }
  }
  const auto files = static_cast<std::size_t>(argc - optind);
  if (files != inputs)
    return UsageError("expected " + std::to_string(inputs) + " input files, got " + std::to_string(files));
  if (tool.patch && !line.output && !line.dry_run)
    return UsageError("no folder for the patched set: give -o DIR, or --dry-run");
  for (std::size_t i = 0; i < inputs; ++i) line.inputs.emplace_back(argv[static_cast<std::size_t>(optind) + i]);
  return line;
}

std::optional<int> Answer(const CommandLine& line, std::string_view program, std::string_view usage, int failure) {
  switch (line.action) {
    case CommandLine::Action::Help: return Print(stdout, usage) ? 0 : failure;
    case CommandLine::Action::Version:
      return Print(stdout, std::string(program) + " " CARCOLOR_VERSION "\n") ? 0 : failure;
    case CommandLine::Action::UsageError:
      Print(stderr, std::string(program) + ": " + line.usage_error + "\nTry '" + std::string(program) +
                        " --help' for more information.\n");
      return 2;
    case CommandLine::Action::Run: break;
  }
  return std::nullopt;
}

int WithoutRunningOutOfMemory(int failure, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    static constexpr char kMessage[] = "Memory allocation Error\n";
    std::fwrite(kMessage, 1, sizeof kMessage - 1, stderr);
    return failure;
  }
}

}  // namespace console
