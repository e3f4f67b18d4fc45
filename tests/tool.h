// carcolor-report as the tests run it: its command lines, and a child that
// runs it as a user without privileges.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "test_files.h"

namespace carcolor::testing {

inline const std::string kTool = CARCOLOR_REPORT_BINARY;
inline const std::string kDiff = CARCOLOR_DIFF_BINARY;
inline const std::string kPatch = CARCOLOR_PATCH_BINARY;

// The tool with `options`, then `inputs`.
inline std::vector<std::string> Command(const std::vector<std::string>& options,
                                        const std::vector<std::string>& inputs) {
  std::vector<std::string> command = {kTool};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), inputs.begin(), inputs.end());
  return command;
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

// The tool and the sample set where the unprivileged user can reach them:
// copies in a folder of their own, for the build tree and the sources may
// lie in one that only root may enter (a clone under /root).
struct UnprivilegedCopies {
  UnprivilegedCopies() : tool(dir / "carcolor-report"), sample(CopySample(dir)) {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    std::filesystem::copy_file(kTool, FsPath(tool));
  }
  TempDir dir;
  std::string tool;
  std::vector<std::string> sample;  // colortext, colordata, carinfo

  // The copied tool with `options`, then `inputs`.
  std::vector<std::string> Command(std::vector<std::string> options, const std::vector<std::string>& inputs) const {
    options.insert(options.begin(), tool);
    options.insert(options.end(), inputs.begin(), inputs.end());
    return options;
  }
};

inline const UnprivilegedCopies& Unprivileged() {
  static const UnprivilegedCopies copies;
  return copies;
}

}  // namespace carcolor::testing
