// From the paths of a set's three files and of a comparison to a new set in
// a folder: one call, and one outcome with what became of each change. The
// new set's files are written under temporary names in the folder, synced,
// and given their names only when all are whole; on any failure the folder
// is left as it was.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/outcome.h"
#include "core/set_patch.h"
#include "files/output_file.h"

namespace carcolor {

struct PatchRequest {
  std::array<std::string, 3> inputs;  // colortext, colordata, carinfo
  std::string changes;                // what carcolor-diff -f json wrote; "-" for standard input
  std::optional<std::string> folder;  // where the new set goes; none for a dry run
  std::optional<std::string>
      rejects;                // where the rejected changes go; none for CHANGES's name and ".rej" in the folder
  bool applied_lines = true;  // a line for each change applied, not only for the rest
  NameStyle style = AsItIs;
};

struct PatchOutcome : Outcome {
  // Each change and what became of it, in the comparison's order, for the
  // tool to say (without a line for one applied, unless asked).
  struct Said {
    ChangeOutcome::Status status;
    std::string line;
  };
  std::vector<Said> changes;
  bool rejected = false;  // some changes were rejected; the others made the set
};

// Loads the set and the comparison, carries its changes onto the set and,
// but for a dry run, writes the new set and the rejected changes. Nothing is
// written on any failure, nor before everything is read and checked.
PatchOutcome MakePatch(const PatchRequest& request);

}  // namespace carcolor
