#include "files/diff_file.h"

#include "core/diff_document.h"
#include "files/report_file.h"

namespace carcolor {
namespace {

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
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string kind(KindName(kSetKinds[i]));
    guarded[i] = {old_files.files[i], "old " + kind};
    guarded[i + 3] = {new_files.files[i], "new " + kind};
  }
  OutputFile output(request.output, kBatchBytes, request.style);
  if (Outcome refused = output.Open(guarded); !refused.ok()) return Failed(std::move(refused));
  const auto given = [](const std::array<std::string, 3>& paths) { return InputNames{paths[0], paths[1], paths[2]}; };
  const DiffNames names{given(request.old_inputs), given(request.new_inputs), old_files.shown_names(),
                        new_files.shown_names()};
  const DiffEnd end = WriteDiffDocument(diff, request.kind, output, names);
  if (Outcome closed = output.Close(!end.memory_ran_out); !closed.ok()) return Failed(std::move(closed));
  if (end.memory_ran_out) return Failed(FileFailure(Failure::Allocation, output.Name()));
  return {Outcome{}, !diff.summary().same()};
}

}  // namespace carcolor
