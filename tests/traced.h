// A tool under strace, which makes the system misbehave on cue.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace carcolor::testing {

inline const std::string kStrace = "/usr/bin/strace";

// The tool under strace with `options`; the sanitizer's leak check cannot
// run under a tracer.
inline std::vector<std::string> UnderStrace(const std::vector<std::string>& options,
                                            const std::vector<std::string>& tool) {
  std::vector<std::string> argv = {kStrace, "-f", "-qq", "-o", "/dev/null"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.emplace_back("--");
  argv.insert(argv.end(), tool.begin(), tool.end());
  return argv;
}
inline std::vector<std::string> TracedEnvironment() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {"ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"};
}

}  // namespace carcolor::testing
