#include "files/diff_file.h"

#include <optional>

#include "core/diff_document.h"
#include "files/input_file.h"
#include "platform/program_path.h"

namespace carcolor {
namespace {

constexpr std::array kInputKinds = {InputKind::ColorText, InputKind::ColorData, InputKind::CarInfo};

DiffOutcome Failed(Outcome outcome) {
  return {std::move(outcome), false};
}

}  // namespace

DiffOutcome MakeDiff(const DiffRequest& request) {
  std::array<std::optional<Image>, 6> images;
  std::array<GuardedInput, 6> guarded;
  std::array<std::string, 6> shown;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const bool old_set = i < 3;
    const std::string& path = old_set ? request.old_inputs[i] : request.new_inputs[i - 3];
    InputFile loaded = LoadInputFile(path, kInputKinds[i % 3], request.style(path));
    if (!loaded.ok()) return Failed(std::move(loaded));
    images[i] = std::move(loaded.image);
    guarded[i] = {loaded.identity, std::string(old_set ? "old " : "new ") + std::string(KindName(kInputKinds[i % 3]))};
    shown[i] = platform::FileNameOf(path);
  }
  const CarSet old_set{images[0]->view(), images[1]->view(), images[2]->view()};
  const CarSet new_set{images[3]->view(), images[4]->view(), images[5]->view()};
  auto compared = SetDiff::Compare(old_set, new_set);
  if (const auto* inconsistency = std::get_if<SetInconsistency>(&compared))
    return Failed(SetFailure(inconsistency->inconsistency, inconsistency->old_set));
  const SetDiff& diff = std::get<SetDiff>(compared);

  OutputFile output(request.output, kBatchBytes, request.style);
  if (Outcome refused = output.Open(guarded); !refused.ok()) return Failed(std::move(refused));
  const DiffNames names{{request.old_inputs[0], request.old_inputs[1], request.old_inputs[2]},
                        {request.new_inputs[0], request.new_inputs[1], request.new_inputs[2]},
                        {shown[0], shown[1], shown[2]},
                        {shown[3], shown[4], shown[5]}};
  const DiffEnd end = WriteDiffDocument(diff, request.kind, output, names);
  if (Outcome closed = output.Close(!end.memory_ran_out); !closed.ok()) return Failed(std::move(closed));
  if (end.memory_ran_out) return Failed(FileFailure(Failure::Allocation, output.Name()));
  return {Outcome{}, !diff.summary().same()};
}

}  // namespace carcolor
