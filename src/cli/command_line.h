// The command line the tools share: -o FILE, -f FORMAT, --help and
// --version anywhere among the input files (carcolor-patch's -o DIR, -r FILE,
// --dry-run and -v in place of -f), "--" ending the options, each set given
// as its three files or as its folder, and the complaints worded as GNU
// tools word them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"

namespace console {

struct CommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  carcolor::DocumentKind kind = carcolor::DocumentKind::Text;
  std::optional<std::string> output;  // standard output when there is none
  std::vector<std::string> inputs;    // each set's three files, or its folder; then the tool's other files
  bool folders = false;               // each set given as its folder
  std::string usage_error;
  // carcolor-patch's own.
  std::optional<std::string> rejects;
  bool dry_run = false, verbose = false;
};

// What a tool's command line takes: how many sets, how many files after
// them, and whether the options are a document's (-f) or a patch's (-r,
// --dry-run, -v).
struct Tool {
  std::size_t sets;
  std::size_t other_files = 0;
  bool patch = false;
};

// The arguments of a tool.
CommandLine ParseCommandLine(std::vector<std::string> arguments, const Tool& tool);

// Puts each set's three files in place of its folder where the sets were
// given as folders; the run's other files (its output, its reject file, its
// changes) do not count in a folder. A usage error, or a folder that holds
// no set, is said here as `program` says it: the status to exit with, usage
// errors 2 and the rest `failure`.
std::optional<int> FindSets(CommandLine& line, const Tool& tool, std::string_view program, int failure);

// Answers --help with `usage`, --version, and a usage error, as the tool
// `program` does: the status to exit with (`failure` when standard output
// fails, 2 for a usage error), or none when the tool is to run.
std::optional<int> Answer(const CommandLine& line, std::string_view program, std::string_view usage, int failure);

// Runs `run()` and returns its status; memory that runs out on the way ends
// it with "Memory allocation Error" and `failure`, said without asking for
// more.
int WithoutRunningOutOfMemory(int failure, int (*run)(int, char**), int argc, char** argv);

}  // namespace console
