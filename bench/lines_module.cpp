// This build's text report lines as a loadable module. The bench of another
// build loads it beside its own and runs the two in turn, round by round, in
// one process (--lines-against): the machine's speed, which can move by tens
// of percent from one second to the next, is then the same for both sides.
// Plain C calls, so that any two builds can be paired.
#include <memory>
#include <string>

#include "core/document.h"
#include "discarding_sink.h"
#include "files/input_file.h"
#include "files/output_file.h"

namespace {

struct Inputs {
  carcolor::InputFile colortext, colordata, carinfo;
};

}  // namespace

#define CARCOLOR_LINES_EXPORT extern "C" [[gnu::visibility("default")]]

// The set of the three files, or null when one does not load.
CARCOLOR_LINES_EXPORT void* carcolor_lines_open(const char* colortext, const char* colordata, const char* carinfo) {
  using carcolor::InputKind;
  auto inputs = std::make_unique<Inputs>(Inputs{carcolor::LoadInputFile(colortext, InputKind::ColorText, colortext),
                                                carcolor::LoadInputFile(colordata, InputKind::ColorData, colordata),
                                                carcolor::LoadInputFile(carinfo, InputKind::CarInfo, carinfo)});
  if (!inputs->colortext.ok() || !inputs->colordata.ok() || !inputs->carinfo.ok()) return nullptr;
  return inputs.release();
}

// The text report of the set into a sink that discards it, in the tool's
// batches: the bytes it made, or -1 when the set did not walk.
CARCOLOR_LINES_EXPORT long long carcolor_lines_write(void* set) {
  const auto& inputs = *static_cast<const Inputs*>(set);
  const carcolor::CarSet car_set{inputs.colortext.image->view(), inputs.colordata.image->view(),
                                 inputs.carinfo.image->view()};
  DiscardingSink sink(carcolor::kBatchBytes);
  const carcolor::DocumentEnd end = carcolor::WriteDocument(car_set, carcolor::DocumentKind::Text, sink);
  return end.written && !end.walk.inconsistency ? static_cast<long long>(sink.written()) : -1;
}

CARCOLOR_LINES_EXPORT void carcolor_lines_close(void* set) {
  const std::unique_ptr<Inputs> owned(static_cast<Inputs*>(set));  // freed here
}
