#include "files/report_file.h"

#include "files/input_file.h"
#include "platform/program_path.h"

namespace carcolor {

Outcome WriteReport(const CarSet& set, const SetFiles& files, DocumentKind kind, Destination destination,
                    std::size_t batch_bytes, const InputNames& names, NameStyle style) {
  std::array<GuardedInput, 3> inputs;
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = {files[i], std::string(KindName(kSetKinds[i]))};
  OutputFile output(std::move(destination), batch_bytes, style);
  if (Outcome refused = output.Open(inputs); !refused.ok()) return refused;
  const DocumentEnd end = WriteDocument(set, kind, output, names);
  // A document that ran out of memory before its first byte leaves the file
  // as it was.
  if (Outcome closed = output.Close(!end.memory_ran_out); !closed.ok()) return closed;
  if (end.memory_ran_out) return FileFailure(Failure::Allocation, output.Name());
  if (end.walk.inconsistency)
    return DataFailure(*end.walk.inconsistency, output.Subject(), kind, end.walk.cars_visited);
  return {};
}

Outcome LoadSet(const std::array<std::string, 3>& paths, NameStyle style, LoadedSet& loaded) {
  for (std::size_t i = 0; i < kSetKinds.size(); ++i) {
    InputFile input = LoadInputFile(paths[i], kSetKinds[i], style(paths[i]));
    if (!input.ok()) return input;
    loaded.images[i] = std::move(input.image);
    loaded.files[i] = input.identity;
    loaded.shown[i] = platform::FileNameOf(paths[i]);
  }
  return {};
}

Outcome MakeReport(const ReportRequest& request) {
  LoadedSet loaded;
  if (Outcome failed = LoadSet(request.inputs, request.style, loaded); !failed.ok()) return failed;
  return WriteReport(loaded.set(), loaded.files, request.kind, request.output, kBatchBytes, loaded.shown_names(),
                     request.style);
}

}  // namespace carcolor
