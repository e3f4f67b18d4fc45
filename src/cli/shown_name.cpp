#include "cli/shown_name.h"

#include <algorithm>

namespace console {
namespace {

// How many bytes at `at` a terminal would take for something other than
// text: a control character (a byte below 0x20, DEL, or a C1 control in
// UTF-8, 0xC2 then 0x80 to 0x9F), or a byte that is not part of valid UTF-8,
// which some terminals take as a C1 control; 0 when they are text.
std::size_t ControlAt(std::string_view name, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return lead < 0x20 || lead == 0x7F ? 1 : 0;
  // The bytes that follow the lead, and the range the first of them keeps
  // to: no overlong forms, no surrogates, nothing past U+10FFFF.
  const std::size_t following = lead >= 0xC2 && lead < 0xE0   ? 1
                                : lead >= 0xE0 && lead < 0xF0 ? 2
                                : lead >= 0xF0 && lead < 0xF5 ? 3
                                                              : 0;
  if (following == 0 || at + following >= name.size()) return 1;
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (byte(at + 1) < low || byte(at + 1) > high) return 1;
  for (std::size_t k = 2; k <= following; ++k)
    if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 1;
  return lead == 0xC2 && byte(at + 1) < 0xA0 ? 2 : 0;
}

// How many bytes of text start at `at`, where ControlAt found none: a
// character in UTF-8.
std::size_t TextAt(std::string_view name, std::size_t at) {
  const auto lead = static_cast<unsigned char>(name[at]);
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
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
  for (std::size_t at = 0; at < name.size() && plain; at += TextAt(name, at)) plain = ControlAt(name, at) == 0;
  if (plain) return std::string(name);

  // Quoted as a whole; each run of what is not text in $'...' of its own.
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
    if (name[at] == '\'') {
      out += "'\\''";
      ++at;
      continue;
    }
    const std::size_t text = TextAt(name, at);
    out.append(name, at, text);
    at += text;
  }
  out += '\'';  // ends the quote, or the $'...'
  return out;
}

}  // namespace console
