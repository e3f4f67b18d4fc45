// A file's name as the command-line tools show it in a message: as it is,
// unless that would break the message's line, hide it or be obeyed by a
// terminal, as a name with a control character, with bytes that are not
// UTF-8 or an empty name would; those are quoted as GNU tools quote them for
// a shell ('two'$'\n''lines.ct', $'\233', '').
#pragma once

#include <string>
#include <string_view>

namespace console {

std::string ShownName(std::string_view name);

}  // namespace console
