/*
 * Reads a tool's arguments with getopt_long into a CommandLine, answers what needs no run, and
 * swaps folders for the files found in them. A problem in the arguments is not printed where it is
 * found: it travels in the CommandLine until Answer says it and gives the exit status. A tool
 * therefore parses first, calls Answer next and FindSets after that, and stops at the first status
 * it gets. The parsing goes through getopt's global variables, so two parses must not run at the
 * same time.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <new>

#include "cli/console.h"
#include "cli/shown_name.h"
#include "files/set_folder.h"

namespace console {
namespace {

// Options with a long name only.
constexpr int kVersion = 0x100;
// Values from 0x100 up cannot equal a character, so the switch in ParseCommandLine can't confuse
// these options with a short one.
constexpr int kDryRun = 0x101;

// An option with a short form has its letter as the value, so "-o" and "--output" reach the same
// case. The row of nulls ends the table for getopt_long and for LongName.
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

// Finds the long name by the option's value, 'r' giving "--reject-file" in the patch table. Values
// must stay unique within a table, and one that is not in it gives empty text.
std::string LongName(const option* options, int option) {
  for (; options->name != nullptr; ++options)
    if (options->val == option) return std::string("--") + options->name;
  return {};
}

// Text from the command line in `quote`s, or quoted as a name would be when
// it would break the message's line.
std::string Quoted(std::string_view text, char quote) {
  const std::string shown = ShownName(text);
  // Text that ShownName leaves unchanged gets the caller's quotes. Text it changed is returned as
  // it is, so that no second pair goes around it.
  if (text.empty() || shown == text) return quote + shown + quote;
  return shown;
}

// The option parser's complaint: `result` and `option` as it gave them, and
// `element`, the argument it last took whole. A short option in a cluster
// ("-zq") is named by `option`; only a long option's problems need `element`.
std::string OptionProblem(const option* options, int result, int option, std::string_view element) {
  const bool long_option = element.starts_with("--");
  // getopt_long gives ':' for a missing argument, apart from '?' for other problems, because the
  // option string starts with a colon.
  if (result == ':') {
    if (long_option) return "option '" + LongName(options, option) + "' requires an argument";
    return std::string("option requires an argument -- '") + static_cast<char>(option) + "'";
  }
  // A long option given an argument it does not take is reported with its
  // value; an unknown one, long or short, with none.
  if (option == 'h' || option == kVersion || option == kDryRun || (option == 'v' && long_option))
    return "option '" + LongName(options, option) + "' doesn't allow an argument";
  // getopt_long leaves optopt at 0 for a long option it does not know, so the name has to come
  // from the whole argument.
  if (option == 0) return "unrecognized option " + Quoted(element, '\'');
  return "invalid option -- " + Quoted(std::string(1, static_cast<char>(option)), '\'');
}

// Starts from a fresh CommandLine: whatever was parsed before the problem is dropped, and the
// inputs are empty.
CommandLine UsageError(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.usage_error = std::move(problem);
  return line;
}

}  // namespace

// The arguments are taken by value because getopt_long wants pointers to writable text and
// reorders them. The strings outlive the parse, and what is kept of them is copied into the
// result.
CommandLine ParseCommandLine(std::vector<std::string> arguments, const Tool& tool) {
  const option* const options = tool.patch ? kPatchOptions : kDocumentOptions;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  CommandLine line;
  opterr = 0;  // the complaints are worded above
  // Index 0 is the program's name. Setting this global again lets each parse start from the
  // beginning.
  optind = 1;
  int result;
  // With no '+' at the front of the option string, getopt_long moves file names behind the
  // options, which lets the two be mixed.
  while ((result = getopt_long(argc, argv.data(), tool.patch ? ":o:r:vh" : ":o:f:h", options, nullptr)) != -1) {
    switch (result) {
      case 'o':
        if (tool.patch && std::string_view(optarg) == "-")
          return UsageError("the patched set goes into a folder, not to standard output");
        // The last -o wins, and "-" takes back an earlier file: "-o a -o -" ends with standard
        // output.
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
      // Returns at once, so help needs no input files and later arguments go unchecked. A mistake
      // that stands before it is still reported instead.
      case 'h': line.action = CommandLine::Action::Help; return line;
      case kVersion: line.action = CommandLine::Action::Version; return line;
      default: return UsageError(OptionProblem(options, result, optopt, argv[static_cast<std::size_t>(optind - 1)]));
    }
  }
  const auto files = static_cast<std::size_t>(argc - optind);
  // A patch takes 4 files or 2, a report 3 or 1. The two counts differ by twice the number of
  // sets, so the count alone tells which form was used.
  const std::size_t as_files = 3 * tool.sets + tool.other_files, as_folders = tool.sets + tool.other_files;
  if (files != as_files && files != as_folders) {
    const std::string folders = tool.sets == 1 ? "a folder" : std::to_string(tool.sets) + " folders";
    return UsageError("expected " + std::to_string(as_files) + " input files or " + folders +
                      (tool.other_files > 0 ? " and CHANGES" : "") + ", got " + std::to_string(files));
  }
  if (tool.patch && !line.output && !line.dry_run)
    return UsageError("no folder for the patched set: give -o DIR, or --dry-run");
  line.folders = files == as_folders;
  for (std::size_t i = 0; i < files; ++i) line.inputs.emplace_back(argv[static_cast<std::size_t>(optind) + i]);
  return line;
}

// Leaves the line alone when files were given. Otherwise it rebuilds the inputs so that callers
// find the same layout for both forms.
std::optional<int> FindSets(CommandLine& line, const Tool& tool, std::string_view program, int failure) {
  if (!line.folders) return std::nullopt;
  std::vector<std::string> others;
  // A patch's output is a folder and not a file that could lie among the set's files, so it is not
  // listed.
  if (line.output && !tool.patch) others.push_back(*line.output);
  if (line.rejects) others.push_back(*line.rejects);
  // "-" stands for standard input and names no file to leave out.
  if (tool.other_files > 0 && line.inputs.back() != "-") others.push_back(line.inputs.back());
  std::vector<std::string> inputs;
  for (std::size_t set = 0; set < tool.sets; ++set) {
    if (carcolor::IsFile(line.inputs[set])) {
      line = UsageError(Quoted(line.inputs[set], '\'') + " is not a folder: give " +
                        (tool.sets == 1 ? "the set" : "each set") + " as its folder, or as its three files");
      // The usage text can be empty because the line now holds a usage error. The status is
      // therefore 2, whatever `failure` is.
      return Answer(line, program, {}, failure);
    }
    auto found = carcolor::SetInFolder(line.inputs[set], others, ShownName);
    if (const auto* failed = std::get_if<carcolor::Outcome>(&found)) {
      Print(stderr, failed->Text() + "\n");
      return failure;
    }
    for (std::string& path : std::get<std::array<std::string, 3>>(found)) inputs.push_back(std::move(path));
  }
  // The names after the folders follow the files found: for a patch, CHANGES moves from index 1 to
  // index 3.
  inputs.insert(inputs.end(), line.inputs.begin() + static_cast<std::ptrdiff_t>(tool.sets), line.inputs.end());
  line.inputs = std::move(inputs);
  return std::nullopt;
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

// Only std::bad_alloc is caught; other exceptions pass through to the caller.
int WithoutRunningOutOfMemory(int failure, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // A fixed array and a plain fwrite need no new string. Print would not do here, as its Windows
    // form builds a wide copy of the text.
    static constexpr char kMessage[] = "Memory allocation Error\n";
    std::fwrite(kMessage, 1, sizeof kMessage - 1, stderr);
    return failure;
  }
}

}  // namespace console
