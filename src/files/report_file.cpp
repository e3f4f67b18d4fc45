/*
 * Gives two ways into one writing path: MakeReport loads the three files and hands them to
 * WriteReport, which guards them, opens the output, writes and closes.
 */
#include "files/report_file.h"

namespace carcolor {

Outcome WriteReport(const CarSet& set, const SetFiles& files, DocumentKind kind, Destination destination,
                    std::size_t batch_bytes, const InputNames& names, NameStyle style) {
  std::array<GuardedInput, 3> inputs;
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = {files[i], std::string(KindName(kSetKinds[i]))};
  OutputFile output(std::move(destination), batch_bytes, style);
  if (Outcome refused = output.Open(inputs); !refused.ok()) return refused;
  const DocumentEnd end = WriteDocument(set, kind, output, names);
  if (Outcome closed = output.Close(end); !closed.ok()) return closed;
  // Looked at only after the close, so a failed write is told before bad data; cars_visited goes
  // to DataFailure with the inconsistency.
  if (end.walk.inconsistency)
    return DataFailure(*end.walk.inconsistency, output.Subject(), kind, end.walk.cars_visited);
  return {};
}

Outcome MakeReport(const ReportRequest& request) {
  LoadedSet loaded;
  if (Outcome failed = LoadSet(request.inputs, request.style, loaded); !failed.ok()) return failed;
  return WriteReport(loaded.set(), loaded.files, request.kind, request.output, kBatchBytes, loaded.shown_names(),
                     request.style);
}

}  // namespace carcolor
