#include "files/report_file.h"

#include "files/input_file.h"
#include "platform/program_path.h"

namespace carcolor {
namespace {

constexpr std::array kInputKinds = {InputKind::ColorText, InputKind::ColorData, InputKind::CarInfo};

}  // namespace

Outcome WriteReport(const CarSet& set, const SetFiles& files, DocumentKind kind, Destination destination,
                    std::size_t batch_bytes, const InputNames& names, NameStyle style) {
  std::array<GuardedInput, 3> inputs;
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = {files[i], std::string(KindName(kInputKinds[i]))};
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

Outcome MakeReport(const ReportRequest& request) {
  std::array<std::optional<Image>, 3> images;
  SetFiles files;
  for (std::size_t i = 0; i < kInputKinds.size(); ++i) {
    InputFile loaded = LoadInputFile(request.inputs[i], kInputKinds[i], request.style(request.inputs[i]));
    if (!loaded.ok()) return loaded;
    images[i] = std::move(loaded.image);
    files[i] = loaded.identity;
  }
  const CarSet set{images[0]->view(), images[1]->view(), images[2]->view()};
  const std::array<std::string, 3> shown = {std::string(platform::FileNameOf(request.inputs[0])),
                                            std::string(platform::FileNameOf(request.inputs[1])),
                                            std::string(platform::FileNameOf(request.inputs[2]))};
  return WriteReport(set, files, request.kind, request.output, kBatchBytes, {shown[0], shown[1], shown[2]},
                     request.style);
}

}  // namespace carcolor
