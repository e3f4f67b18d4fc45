// A file's name as the command-line tools show it in a message: as it is,
// unless that would break the message's line or hide it, as a name with a
// control character or an empty name would; those are quoted as GNU tools
// quote them for a shell ('two'$'\n''lines.ct', '').
#pragma once

#include <string>
#include <string_view>

namespace console {

std::string ShownName(std::string_view name);

}  // namespace console
