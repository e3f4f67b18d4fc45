#include "core/report.h"

#include <optional>

#include "core/load.h"
#include "platform/file_io.h"
#include "platform/program_path.h"

namespace carcolor {
namespace {

// Writes what each call brings with one file write.
class FileSink final : public OutputSink {
 public:
  explicit FileSink(platform::FileHandle handle) : handle_(handle) {}
  bool Write(std::string_view bytes) override {
    const auto written = platform::Write(handle_, std::as_bytes(std::span(bytes.data(), bytes.size())));
    return written >= 0 && static_cast<std::size_t>(written) == bytes.size();
  }

 private:
  platform::FileHandle handle_;
};

}  // namespace

Outcome WriteReport(const CarSet& set, DocumentKind kind, const Destination& destination, std::size_t batch_bytes,
                    const DocumentSources& sources) {
  const std::string name = destination.Name();
  std::optional<platform::File> file;
  if (destination.path) {
    file.emplace(platform::CreateForWriting(*destination.path));
    if (!file->IsOpen()) return FileFailure(Failure::Create, name);
  }
  FileSink sink(file ? file->Handle() : platform::StandardOutput());
  const DocumentEnd end = WriteDocument(kind, set, sink, batch_bytes, sources);
  if (!end.written) return FileFailure(Failure::Write, name);
  if (end.walk.inconsistency) {
    const std::string shown =
        destination.path ? std::string(platform::FileNameOf(*destination.path)) : "Standard output";
    return DataFailure(*end.walk.inconsistency, shown, kind, end.walk.cars_visited);
  }
  return {};
}

Outcome MakeReport(const ReportRequest& request) {
  constexpr std::array kKinds = {InputKind::ColorText, InputKind::ColorData, InputKind::CarInfo};
  std::array<std::optional<Image>, 3> images;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    LoadResult loaded = LoadInput(request.inputs[i], kKinds[i]);
    if (!loaded.ok()) return loaded;
    images[i] = std::move(loaded.image);
  }
  // Whatever path names it, an input is never written over.
  if (request.output.path) {
    if (const auto output = platform::IdentityOf(*request.output.path)) {
      for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (platform::IdentityOf(request.inputs[i]) == output)
          return OutputIsInputFailure(*request.output.path, kKinds[i]);
    }
  }
  const CarSet set{images[0]->view(), images[1]->view(), images[2]->view()};
  return WriteReport(set, request.kind, request.output, kBatchBytes,
                     {request.inputs[0], request.inputs[1], request.inputs[2]});
}

}  // namespace carcolor
