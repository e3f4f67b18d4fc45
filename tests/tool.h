// carcolor-report as the tests run it: its command lines, and a child that
// runs it as a user without privileges.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "test_files.h"

namespace carcolor::testing {

inline const std::string kTool = CARCOLOR_REPORT_BINARY;

// The tool with `options`, then `inputs`.
inline std::vector<std::string> Command(std::vector<std::string> options, const std::vector<std::string>& inputs) {
  options.insert(options.begin(), kTool);
  options.insert(options.end(), inputs.begin(), inputs.end());
  return options;
}

inline const std::string& SampleReport() {
  static const std::string report = ReadFile(SourcePath("examples/sample-colors.txt"));
  return report;
}

// Runs the child as the unprivileged user when the tests run as root, so
// that file modes keep it out.
inline void WithoutPrivileges() {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
}

}  // namespace carcolor::testing
