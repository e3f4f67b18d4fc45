// The tool's side of the system's console: its arguments in UTF-8, and text
// for a person, shown as typed on a console and as UTF-8 in a pipe or file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The command line as the system passed it, in UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// Writes `text` to `stream` (standard output or standard error); false when
// it did not all go out.
bool Print(std::FILE* stream, std::string_view text);

}  // namespace console
