/*
 * Loads both sets, compares them and only then opens the output, so that a failed load or an
 * inconsistent set returns through Failed with the destination unopened.
 */
#include "files/diff_file.h"

#include "core/diff_document.h"
#include "files/load_set.h"

namespace carcolor {
namespace {

// A failure carries differ as false, so differ tells something only when the outcome is ok.
DiffOutcome Failed(Outcome outcome) {
  return {std::move(outcome), false};
}

}  // namespace

DiffOutcome MakeDiff(const DiffRequest& request) {
  LoadedSet old_files, new_files;
  if (Outcome failed = LoadSet(request.old_inputs, request.style, old_files); !failed.ok())
    return Failed(std::move(failed));
  if (Outcome failed = LoadSet(request.new_inputs, request.style, new_files); !failed.ok())
    return Failed(std::move(failed));
  auto compared = SetDiff::Compare(old_files.set(), new_files.set());
  if (const auto* inconsistency = std::get_if<SetInconsistency>(&compared))
    return Failed(SetFailure(inconsistency->inconsistency, inconsistency->old_set));
  const SetDiff& diff = std::get<SetDiff>(compared);

  std::array<GuardedInput, 6> guarded;
  // Old files take slots 0 to 2 and new ones 3 to 5: with i = 1, guarded[1] and guarded[4] get the
  // old and the new file of kSetKinds[1].
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string kind(KindName(kSetKinds[i]));
    guarded[i] = {old_files.files[i], "old " + kind};
    guarded[i + 3] = {new_files.files[i], "new " + kind};
  }
  OutputFile output(request.output, kBatchBytes, request.style);
  if (Outcome refused = output.Open(guarded); !refused.ok()) return Failed(std::move(refused));
  const auto given = [](const std::array<std::string, 3>& paths) { return InputNames{paths[0], paths[1], paths[2]}; };
  const OutputEnd end =
      WriteDiffDocument(diff, request.kind, output, {given(request.old_inputs), given(request.new_inputs)});
  if (Outcome closed = output.Close(end); !closed.ok()) return Failed(std::move(closed));
  // Sets that differ are still a success: the outcome is ok and differ carries the answer.
  return {Outcome{}, !diff.summary().same()};
}

}  // namespace carcolor
