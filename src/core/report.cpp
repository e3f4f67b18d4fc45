/*
 * Takes a request from three paths to a finished document. MakeReport loads the inputs one at a
 * time and keeps their images and identities; WriteReport opens the destination, holds its
 * identity against theirs, empties it if it is a file, then sends the document through FileSink. A
 * failure on the way ends the run with its own Outcome, while inconsistent data is reported only
 * after the output has closed.
 */
#include "core/report.h"

#include <cstdlib>
#include <optional>

#include "core/load.h"
#include "platform/program_path.h"

namespace carcolor {
namespace {

constexpr std::array kInputKinds = {InputKind::ColorText, InputKind::ColorData, InputKind::CarInfo};

// Writes what each call brings with one file write.
class FileSink final : public OutputSink {
 public:
  explicit FileSink(platform::FileHandle handle) : handle_(handle) {}
  bool Write(std::string_view bytes) override {
    const auto written = platform::Write(handle_, std::as_bytes(std::span(bytes.data(), bytes.size())));
    // A short write counts as a failure too. The sign is tested first because the cast would turn
    // -1 into a huge size.
    return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
  }

 private:
  platform::FileHandle handle_;
};

}  // namespace

Outcome WriteReport(const CarSet& set, const InputFiles& inputs, DocumentKind kind, const Destination& destination,
                    std::size_t batch_bytes, const DocumentSources& sources) {
  const std::string name = destination.Name();
  platform::File output(destination.path ? platform::OpenForWriting(*destination.path) : platform::StandardOutput());
  if (!output.IsOpen()) return FileFailure(destination.path ? Failure::Create : Failure::Write, name);
  // The handle says what was opened: a path looked up again could by then
  // name another file.
  if (const auto identity = platform::IdentityOf(output.Handle())) {
    // Position i stands for the same input in inputs and kInputKinds, which lets the message name
    // it; an input with no identity is not compared.
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (inputs[i] && platform::SameFile(*inputs[i], *identity)) return OutputIsInputFailure(name, kInputKinds[i]);
  }
  if (destination.path && !platform::Empty(output.Handle())) return FileFailure(Failure::Create, name);

  FileSink sink(output.Handle());
  const DocumentEnd end = WriteDocument(kind, set, sink, batch_bytes, sources);
  if (!end.written) return FileFailure(Failure::Write, name);
  if (!output.Close()) return FileFailure(Failure::Write, name);
  if (end.walk.inconsistency) {
    const std::string shown =
        destination.path ? std::string(platform::FileNameOf(*destination.path)) : "Standard output";
    return DataFailure(*end.walk.inconsistency, shown, kind, end.walk.cars_visited);
  }
  return {};
}

Outcome MakeReport(const ReportRequest& request) {
  std::array<std::optional<Image>, 3> images;
  InputFiles files;
  for (std::size_t i = 0; i < kInputKinds.size(); ++i) {
    LoadResult loaded = LoadInput(request.inputs[i], kInputKinds[i]);
    // Hands back only the Outcome part; the other members of the load are cut off.
    if (!loaded.ok()) return loaded;
    images[i] = std::move(loaded.image);
    files[i] = loaded.identity;
  }
  // The views look into images, which must outlive the call below.
  const CarSet set{images[0]->view(), images[1]->view(), images[2]->view()};
  return WriteReport(set, files, request.kind, request.output, kBatchBytes,
                     {request.inputs[0], request.inputs[1], request.inputs[2]});
}

}  // namespace carcolor
