// What the window tests of both toolkits share: where the report goes, the
// sample inputs, and what a person sees of the buttons (each test program
// says how it reads a button off the screen).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/program_path.h"
#include "test_files.h"

namespace carcolor::testing {

inline std::string ProgramFolder() {
  std::vector<char> path(platform::kPathCapacity);
  platform::ExecutablePath(path);
  platform::CutAfterLastSeparator(path);
  return path.data();
}

inline const std::string kReportPath = ProgramFolder() + "colors.txt";
inline const std::string kText = SourcePath("examples/sample.cclatain");
inline const std::string kData = SourcePath("examples/sample.carcolor");
inline const std::string kInfo = SourcePath("examples/sample.carinfo");

inline std::string SampleReport() {
  return ReadFile(SourcePath("examples/sample-colors.txt"));
}

struct ButtonState {
  bool enabled;
  std::string caption;
  int tag;
  bool operator==(const ButtonState&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ButtonState& state) {
  return out << (state.enabled ? "enabled" : "disabled") << " \"" << state.caption << "\" tag " << state.tag;
}

// Defined by each window test: what is on the screen, not what the component
// remembers.
ButtonState StateOf(forms::TButton* button);

struct AllButtons {
  ButtonState b1, b2, b3, b4;
  bool operator==(const AllButtons&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const AllButtons& all) {
  return out << "{" << all.b1 << "; " << all.b2 << "; " << all.b3 << "; " << all.b4 << "}";
}
inline AllButtons StateOfAll() {
  return {StateOf(Form1->Button1), StateOf(Form1->Button2), StateOf(Form1->Button3), StateOf(Form1->Button4)};
}

}  // namespace carcolor::testing
