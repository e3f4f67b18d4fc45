#include "cli/shown_name.h"

#include <algorithm>

namespace console {
namespace {

// The length of a control character at `at`: a byte below 0x20, DEL, or a
// C1 control in UTF-8 (0xC2 then 0x80 to 0x9F); 0 when it is none.
std::size_t ControlAt(std::string_view name, std::size_t at) {
  const auto byte = static_cast<unsigned char>(name[at]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && at + 1 < name.size()) {
    const auto next = static_cast<unsigned char>(name[at + 1]);
    if (next >= 0x80 && next < 0xA0) return 2;
  }
  return 0;
}

// A control byte as $'...' has it: a letter escape where there is one,
// otherwise three octal digits.
void AppendEscape(std::string& out, unsigned char byte) {
  out += '\\';
  switch (byte) {
    case '\a': out += 'a'; return;
    case '\b': out += 'b'; return;
    case '\f': out += 'f'; return;
    case '\n': out += 'n'; return;
    case '\r': out += 'r'; return;
    case '\t': out += 't'; return;
    case '\v': out += 'v'; return;
    default: break;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string ShownName(std::string_view name) {
  bool plain = !name.empty();
  for (std::size_t at = 0; at < name.size() && plain; ++at) plain = ControlAt(name, at) == 0;
  if (plain) return std::string(name);

  // Quoted as a whole; each run of control characters in $'...' of its own.
  std::string out = "'";
  bool escaping = false;
  for (std::size_t at = 0; at < name.size();) {
    if (const std::size_t control = ControlAt(name, at); control > 0) {
      if (!escaping) out += "'$'";
      escaping = true;
      for (std::size_t k = 0; k < control; ++k) AppendEscape(out, static_cast<unsigned char>(name[at + k]));
      at += control;
      continue;
    }
    if (escaping) out += "''";
    escaping = false;
    if (name[at] == '\'')
      out += "'\\''";
    else
      out += name[at];
    ++at;
  }
  out += '\'';  // ends the quote, or the $'...'
  return out;
}

}  // namespace console
