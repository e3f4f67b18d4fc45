// Holds a file open as carcolor's own routines open it, for the tests under
// wine: "read" as a run of the tool holds an input, "write" as it holds its
// output. Says "held" on standard output once it has the file, then waits
// for standard input to end.
//   hold_file.exe read|write PATH
#include <cstdio>
#include <string_view>

#include "platform/file_io.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool read = std::string_view(argv[1]) == "read";
  platform::File file(read ? platform::OpenForReading(argv[2]) : platform::OpenForWriting(argv[2]));
  if (!file.IsOpen()) {
    std::printf("refused: %s\n", platform::LastFailureReason().c_str());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
